// Text repairs on whole SIP datagrams before the stack parses them, and their undoing on the way out.
#pragma once

#include <string>
#include <string_view>

namespace korvex {

// Requests of older peers (RFC 2543) carry no branch in their top Via, which the stack needs to
// match transactions. Adds one made from what identifies the transaction there (request URI, Call-ID,
// CSeq number, From, top Via), so a retransmission or its CANCEL gets the same. False when the
// datagram is no request or already has a branch.
bool AddMissingBranch(std::string& datagram);
// Takes an added branch out of an outgoing message again, so the peer sees its Via as it sent it.
bool RemoveAddedBranch(std::string& datagram);

// A request whose route set starts with a strict router (a Route without ";lr", RFC 2543 proxies) must
// name that router in its Request-URI and carry the remote target as its last Route instead; the stack
// only knows loose routing. False when the request needs no change.
bool RouteThroughStrictRouter(std::string& datagram);

// Of the digest challenges in a 401/407, keeps the first one per realm that the stack can answer
// (MD5, or no algorithm named) and takes out the others, which would make it give up on all of them
// (a SHA-256 challenge before the MD5 one, say). Nothing changes when none can be answered.
bool KeepAnswerableChallenges(std::string& datagram);

// Behind a NAT the stack names its local address in the Contacts of what it sends; the peers must get
// the public one. Every Contact address `from` ("host:port") becomes `to`, in any message or only in
// REGISTERs and their answers (in which the stack looks for the Contact it sent). False when nothing
// changed.
enum class TContactScope { AnyMessage, Registration };
bool SwapContact(std::string& datagram, std::string_view from, std::string_view to, TContactScope scope);

} // namespace korvex
