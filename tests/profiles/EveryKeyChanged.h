// A profile in which every key differs from its default, shared by the profile-file and the
// configuration-page tests.
#pragma once

#include "Codecs.h"
#include "Profile.h"

namespace profiles {

// A round trip that drops a key or mixes up two keys shows as a mismatch. The strings carry
// non-ASCII letters and '|', ';', '=', '[' and ']', so quoting in the profile file is exercised
// too.
inline TProfile EveryKeyChanged() {
    TProfile p;
    p.Name = "Büro";
    p.UserName = "4930123";
    p.AuthName = "auth|with bar";
    p.Password = "Pässwört 1;=[x]";
    p.DisplayName = "Jörg Müller";
    p.LocalPort = 5070;
    p.Gateway = "sip.example.com:5061|outbound";
    p.STUN = "stun.example.com:3478";
    p.Realm = "example.com";
    p.Mailbox = "*98";
    p.PhoneNumber = "+4930123";
    p.Register = true;
    p.MWI = false;
    p.RegisterPeriod = 120;
    p.ConnectionType = TConnectionType::TLS;
    p.NoFallback = true;
    p.MDNS = false;
    p.UPnP = false;
    p.ResolveDefaultGateway = true; // always written as true while UPnP is off
    p.IPv6 = true;
    p.DualStackIPv6 = true;
    p.QoS = false;
    p.CheckFirewall = true;
    p.MirrorRTP = true;
    p.AllowAutoAnswer = true;
    // This mixes on and off codecs. ParseCodecs also appends the newer codecs, switched off.
    p.Codecs = ParseCodecs("9,-8,0,18");
    p.EchoTail = 250;
    p.EchoOffset = 30;
    p.SpeexBandwidth = 24;
    p.SRTP = true;
    p.ZRTP = true;
    p.ZRTP_MASQUERADE = true;
    p.SAVP = true;
    p.MOH = false;
    p.G726_AAL2 = false;
    p.G722_16000 = true;
    // This is an enum value other than the first, so a saved silence mode is read back by its
    // value.
    p.Silence = TSilence::VoiceActivityComfortNoise;
    p.ServerCertificate = "server.pem";
    p.ServerKey = "server.key";
    p.ClientCertificate = "client.pem";
    p.CheckCertificate = true;
    p.LoadWindowsCA = true;
    p.AGC_in = true;
    p.AGC_out = true;
    p.Denoise_in = false;
    p.Denoise_out = false;
    p.NoiseSuppress_in = 3;
    p.NoiseSuppress_out = 40;
    p.DeclineNotBusy = true;
    p.RTPoverSIPFallback = 9;
    p.RTP_auto_STUN = false;
    p.STUNoverSIP = false;
    return p;
}

} // namespace profiles
