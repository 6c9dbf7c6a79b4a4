<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>AccountPage</name>
    <message>
        <location filename="../src/profiles/ui/AccountPage.ui" line="+9"/>
        <source>&amp;User name:</source>
        <translation>&amp;User name:</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>&amp;Authentication name:</source>
        <translation>&amp;Authentication name:</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>same as the user name</source>
        <translation>same as the user name</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Pass&amp;word:</source>
        <translation>Pass&amp;word:</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>S&amp;how</source>
        <translation>S&amp;how</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>&amp;Display name:</source>
        <translation>&amp;Display name:</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Own &amp;number:</source>
        <translation>Own &amp;number:</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>&amp;Mailbox number:</source>
        <translation>&amp;Mailbox number:</translation>
    </message>
</context>
<context>
    <name>CertificatePage</name>
    <message>
        <location filename="../src/profiles/ui/CertificatePage.ui" line="+9"/>
        <source>&amp;Server certificate or its CA:</source>
        <translation>&amp;Server certificate or its CA:</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Server &amp;key (not used: the client certificate&apos;s file holds its key):</source>
        <translation>Server &amp;key (not used: the client certificate&apos;s file holds its key):</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>&amp;Client certificate:</source>
        <translation>&amp;Client certificate:</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>C&amp;heck the server&apos;s certificate (always: a TLS server whose certificate fails is refused)</source>
        <translation>C&amp;heck the server&apos;s certificate (always: a TLS server whose certificate fails is refused)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Trust the certificate authorities of the system (always, beside the server certificate above)</source>
        <translation>&amp;Trust the certificate authorities of the system (always, beside the server certificate above)</translation>
    </message>
</context>
<context>
    <name>CodecPage</name>
    <message>
        <location filename="../src/profiles/ui/CodecPage.ui" line="+11"/>
        <source>&amp;Codecs in order of preference:</source>
        <translation>&amp;Codecs in order of preference:</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>&amp;Up</source>
        <translation>&amp;Up</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Do&amp;wn</source>
        <translation>Do&amp;wn</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>&amp;Echo canceller tail:</source>
        <translation>&amp;Echo canceller tail:</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>S&amp;ilence suppression:</source>
        <translation>S&amp;ilence suppression:</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Off</source>
        <translation>Off</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Voice activity detection</source>
        <translation>Voice activity detection</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Voice activity detection with comfort noise</source>
        <translation>Voice activity detection with comfort noise</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Noise suppression, microphone:</source>
        <translation>Noise suppression, microphone:</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Noise suppression, speaker:</source>
        <translation>Noise suppression, speaker:</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Speech processing</source>
        <translation>Speech processing</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Gain control, microphone</source>
        <translation>Gain control, microphone</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Gain control, speaker</source>
        <translation>Gain control, speaker</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Noise filter, microphone</source>
        <translation>Noise filter, microphone</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Noise filter, speaker</source>
        <translation>Noise filter, speaker</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Music on hold</source>
        <translation>&amp;Music on hold</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>G.726 in &amp;AAL2 byte order</source>
        <translation>G.726 in &amp;AAL2 byte order</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Speech encryption</source>
        <translation>Speech encryption</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;SRTP</source>
        <translation>&amp;SRTP</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>SRTP only (RTP/SA&amp;VP)</source>
        <translation>SRTP only (RTP/SA&amp;VP)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;ZRTP (not available: no ZRTP peer to prove it against; SRTP encrypts the speech)</source>
        <translation>&amp;ZRTP (not available: no ZRTP peer to prove it against; SRTP encrypts the speech)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>ZRTP mas&amp;querade (not available)</source>
        <translation>ZRTP mas&amp;querade (not available)</translation>
    </message>
</context>
<context>
    <name>NetworkPage</name>
    <message>
        <location filename="../src/profiles/ui/NetworkPage.ui" line="+7"/>
        <source>No &amp;fallback to another transport (always: the phone never changes the transport by itself)</source>
        <translation>No &amp;fallback to another transport (always: the phone never changes the transport by itself)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Find &amp;neighbours on the local network (mDNS)</source>
        <translation>Find &amp;neighbours on the local network (mDNS)</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Check the &amp;firewall (not available: the phone has no firewall check)</source>
        <translation>Check the &amp;firewall (not available: the phone has no firewall check)</translation>
    </message>
    <message>
        <location line="-3"/>
        <source>Use IPv&amp;6</source>
        <translation>Use IPv&amp;6</translation>
    </message>
    <message>
        <location line="-1"/>
        <source>Open the phone&apos;s ports on the router (&amp;UPnP)</source>
        <translation>Open the phone&apos;s ports on the router (&amp;UPnP)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Dual stack (IPv4 and IPv6, each call in its peer&apos;s)</source>
        <translation>&amp;Dual stack (IPv4 and IPv6, each call in its peer&apos;s)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Mark speech packets for &amp;quality of service</source>
        <translation>Mark speech packets for &amp;quality of service</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Allow the caller to ask for &amp;automatic answer</source>
        <translation>Allow the caller to ask for &amp;automatic answer</translation>
    </message>
</context>
<context>
    <name>ProfileNameDlg</name>
    <message>
        <location filename="../src/profiles/ui/ProfileNameDlg.ui" line="+9"/>
        <source>Profile &amp;name:</source>
        <translation>Profile &amp;name:</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../src/app/main/AboutBox.cpp" line="+18"/>
        <source>A softphone around a CAPI 2.0 driver.</source>
        <translation>A softphone around a CAPI 2.0 driver.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Licence: %1</source>
        <translation>Licence: %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Telephony driver: %1</source>
        <translation>Telephony driver: %1</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>none open</source>
        <translation>none open</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Libraries:</source>
        <translation>Libraries:</translation>
    </message>
</context>
<context>
    <name>ServerPage</name>
    <message>
        <location filename="../src/profiles/ui/ServerPage.ui" line="+9"/>
        <source>&amp;Server:</source>
        <translation>&amp;Server:</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>sip.example.net[:port]</source>
        <translation>sip.example.net[:port]</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>&amp;Realm:</source>
        <translation>&amp;Realm:</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>S&amp;TUN server:</source>
        <translation>S&amp;TUN server:</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>&amp;Local port:</source>
        <translation>&amp;Local port:</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Re&amp;gister at the server</source>
        <translation>Re&amp;gister at the server</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Registration &amp;period:</source>
        <translation>Registration &amp;period:</translation>
    </message>
    <message>
        <location line="+6"/>
        <source> s</source>
        <translation> s</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Ask for &amp;message-waiting notices</source>
        <translation>Ask for &amp;message-waiting notices</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Trans&amp;port</source>
        <translation>Trans&amp;port</translation>
    </message>
</context>
<context>
    <name>TCallRows</name>
    <message>
        <location filename="../src/app/main/CallRows.cpp" line="+14"/>
        <source>Call</source>
        <translation>Call</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>State</source>
        <translation>State</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Duration</source>
        <translation>Duration</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Display</source>
        <translation>Display</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>calling</source>
        <translation>calling</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>ringing</source>
        <translation>ringing</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>incoming call</source>
        <translation>incoming call</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>connected</source>
        <translation>connected</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>on hold</source>
        <translation>on hold</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>forwarded</source>
        <translation>forwarded</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>ended</source>
        <translation>ended</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>ended: %1</source>
        <translation>ended: %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1, encrypted</source>
        <translation>%1, encrypted</translation>
    </message>
</context>
<context>
    <name>TConfigPages</name>
    <message>
        <location filename="../src/profiles/ui/ConfigPages.ui" line="+13"/>
        <source>&amp;Profile:</source>
        <translation>&amp;Profile:</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>&amp;Save</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Save the profile and apply it (ends every call)</source>
        <translation>Save the profile and apply it (ends every call)</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Save &amp;as...</source>
        <translation>Save &amp;as...</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>&amp;Rename...</source>
        <translation>&amp;Rename...</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>&amp;Delete</source>
        <translation>&amp;Delete</translation>
    </message>
</context>
<context>
    <name>TMainForm</name>
    <message>
        <location filename="../src/app/main/TMainForm.ui" line="+6"/>
        <source>Callwright</source>
        <translation>Callwright</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Dial</source>
        <translation>Dial</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Dial or answer</source>
        <translation>Dial or answer</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Hang up</source>
        <translation>Hang up</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Redial</source>
        <translation>Redial</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Dial the last number again</source>
        <translation>Dial the last number again</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Hold</source>
        <translation>Hold</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Hold the call</source>
        <translation>Hold the call</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Conf.</source>
        <translation>Conf.</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Conference</source>
        <translation>Conference</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Forward</source>
        <translation>Forward</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Call forwarding</source>
        <translation>Call forwarding</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>DND</source>
        <translation>DND</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Do not disturb</source>
        <translation>Do not disturb</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Waiting</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Call waiting</source>
        <translation>Call waiting</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Anon.</source>
        <translation>Anon.</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Anonymous calling</source>
        <translation>Anonymous calling</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Mic</source>
        <translation>Mic</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Microphone</source>
        <translation>Microphone</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Speaker</source>
        <translation>Speaker</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Pages</source>
        <translation>Pages</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Show or hide the pages</source>
        <translation>Show or hide the pages</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Number or address to dial</source>
        <translation>Number or address to dial</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Number</source>
        <translation>Number</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>State</source>
        <translation>State</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Duration</source>
        <translation>Duration</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>3</source>
        <translation>3</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>4</source>
        <translation>4</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>5</source>
        <translation>5</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>6</source>
        <translation>6</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>7</source>
        <translation>7</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>8</source>
        <translation>8</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>9</source>
        <translation>9</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>*</source>
        <translation>*</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>#</source>
        <translation>#</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Phone book</source>
        <translation>Phone book</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Call log</source>
        <translation>Call log</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Web contacts</source>
        <translation>Web contacts</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Forwarding</source>
        <translation>Forwarding</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Neighbours</source>
        <translation>Neighbours</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Configuration</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Account</source>
        <translation>Account</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Network</source>
        <translation>Network</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Certificates</source>
        <translation>Certificates</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Sound</source>
        <translation>Sound</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Statistics</source>
        <translation>Statistics</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Messages</source>
        <translation>Messages</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Number for a short message</source>
        <translation>Number for a short message</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>&amp;Send</source>
        <translation>&amp;Send</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>C&amp;lear</source>
        <translation>C&amp;lear</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Debug</source>
        <translation>Debug</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>&amp;Callwright</source>
        <translation>&amp;Callwright</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>C&amp;all</source>
        <translation>C&amp;all</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;View</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Options</source>
        <translation>&amp;Options</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>&amp;Sample rate</source>
        <translation>&amp;Sample rate</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>&amp;Profile order</source>
        <translation>&amp;Profile order</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>&amp;Language</source>
        <translation>&amp;Language</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+48"/>
        <source>&amp;Help</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <location line="-40"/>
        <source>Configuration &amp;wizard...</source>
        <translation>Configuration &amp;wizard...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Handle call &amp;links</source>
        <translation>Handle call &amp;links</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>E&amp;xit</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Ctrl+Q</source>
        <translation>Ctrl+Q</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Dial / answer</source>
        <translation>&amp;Dial / answer</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+38"/>
        <source>&amp;Hang up</source>
        <translation>&amp;Hang up</translation>
    </message>
    <message>
        <location line="-37"/>
        <source>H&amp;old</source>
        <translation>H&amp;old</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Conference</source>
        <translation>&amp;Conference</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Call &amp;forwarding</source>
        <translation>Call &amp;forwarding</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Do &amp;not disturb</source>
        <translation>Do &amp;not disturb</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Call &amp;waiting</source>
        <translation>Call &amp;waiting</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Anonymous</source>
        <translation>&amp;Anonymous</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Auto &amp;answer</source>
        <translation>Auto &amp;answer</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Record calls</source>
        <translation>&amp;Record calls</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Pages</source>
        <translation>&amp;Pages</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Messages page</source>
        <translation>&amp;Messages page</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Debug page</source>
        <translation>&amp;Debug page</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Web contacts</source>
        <translation>&amp;Web contacts</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Tool bar &amp;captions</source>
        <translation>Tool bar &amp;captions</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Tray icon</source>
        <translation>&amp;Tray icon</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Hide from task bar when minimised</source>
        <translation>&amp;Hide from task bar when minimised</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Debug output</source>
        <translation>&amp;Debug output</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Hot keys...</source>
        <translation>&amp;Hot keys...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>8000 Hz</source>
        <translation>8000 Hz</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>11025 Hz</source>
        <translation>11025 Hz</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>16000 Hz</source>
        <translation>16000 Hz</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>22050 Hz</source>
        <translation>22050 Hz</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>32000 Hz</source>
        <translation>32000 Hz</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>44100 Hz</source>
        <translation>44100 Hz</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>48000 Hz</source>
        <translation>48000 Hz</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Unsorted</source>
        <translation>&amp;Unsorted</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>By &amp;name</source>
        <translation>By &amp;name</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>By &amp;use</source>
        <translation>By &amp;use</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Deutsch</source>
        <translation>&amp;Deutsch</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;English</source>
        <translation>&amp;English</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>E&amp;spañol</source>
        <translation>E&amp;spañol</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Português</source>
        <translation>&amp;Português</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Français</source>
        <translation>&amp;Français</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Русский</source>
        <translation>&amp;Русский</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;العربية</source>
        <translation>&amp;العربية</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Č&amp;eština</source>
        <translation>Č&amp;eština</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Answer</source>
        <translation>&amp;Answer</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;About Callwright...</source>
        <translation>&amp;About Callwright...</translation>
    </message>
    <message>
        <location filename="../src/app/main/CloseQuestion.cpp" line="+16"/>
        <source>Don&apos;t ask again</source>
        <comment>IDS_SAVE_DONT_ASK_AGAIN</comment>
        <translation>Don&apos;t ask again</translation>
    </message>
    <message>
        <location filename="../src/app/main/TMainForm_WebContacts.cpp" line="+97"/>
        <source>Authenticating...</source>
        <comment>IDS_GSTATUS_AUTHENTICATING</comment>
        <translation>Authenticating...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Authenticated</source>
        <comment>IDS_GSTATUS_AUTHENTICATED</comment>
        <translation>Authenticated</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Authentication failed</source>
        <comment>IDS_GSTATUS_AUTHENTICATION_FAILED</comment>
        <translation>Authentication failed</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Loading contacts...</source>
        <comment>IDS_GSTATUS_CONTACTS_LOADING</comment>
        <translation>Loading contacts...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Converting contacts...</source>
        <comment>IDS_GSTATUS_CONTACTS_CONVERTING</comment>
        <translation>Converting contacts...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Contacts loaded</source>
        <comment>IDS_GSTATUS_CONTACTS_LOADED</comment>
        <translation>Contacts loaded</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Loading the contacts failed</source>
        <comment>IDS_GSTATUS_CONTACTS_FAILED</comment>
        <translation>Loading the contacts failed</translation>
    </message>
</context>
<context>
    <name>mainform::Entry</name>
    <message>
        <location filename="../src/app/main/Entry.cpp" line="+94"/>
        <source>Callwright cannot start: no private runtime folder (%1).</source>
        <translation>Callwright cannot start: no private runtime folder (%1).</translation>
    </message>
</context>
<context>
    <name>mainform::TDesktopAlert</name>
    <message>
        <location filename="../src/app/main/DesktopAlert.cpp" line="+26"/>
        <source>Answer</source>
        <translation>Answer</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Reject</source>
        <translation>Reject</translation>
    </message>
</context>
<context>
    <name>mainform::TExceptionDialog</name>
    <message>
        <location filename="../src/app/main/ExceptionDlg.cpp" line="+30"/>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <location line="+12"/>
        <location line="+18"/>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <location line="-16"/>
        <source>Send</source>
        <translation>Send</translation>
    </message>
</context>
<context>
    <name>mainform::THotkeyForm</name>
    <message>
        <location filename="../src/app/main/HotkeyDlg.cpp" line="+79"/>
        <source>Hot keys</source>
        <translation>Hot keys</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Use global hot keys</source>
        <translation>Use global hot keys</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Dial / answer</source>
        <translation>Dial / answer</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Hang up</source>
        <translation>Hang up</translation>
    </message>
</context>
<context>
    <name>mainform::TMainForm</name>
    <message>
        <location filename="../src/app/main/TMainForm.cpp" line="+123"/>
        <location filename="../src/app/main/TMainForm_Events.cpp" line="+74"/>
        <source>not registered</source>
        <comment>IDS_NOTREGISTERED</comment>
        <translation>not registered</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Codecs</source>
        <translation>Codecs</translation>
    </message>
    <message>
        <location filename="../src/app/main/TMainForm_Book.cpp" line="+97"/>
        <location filename="../src/app/main/TMainForm_CallLog.cpp" line="+28"/>
        <location filename="../src/app/main/TMainForm_WebContacts.cpp" line="-62"/>
        <source>Number</source>
        <translation>Number</translation>
    </message>
    <message>
        <location line="+0"/>
        <location filename="../src/app/main/TMainForm_WebContacts.cpp" line="+0"/>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Presence</source>
        <translation>Presence</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Web page</source>
        <translation>Web page</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Call</source>
        <translation>Call</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>New entry</source>
        <translation>New entry</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Edit</source>
        <translation>Edit</translation>
    </message>
    <message>
        <location line="+1"/>
        <location filename="../src/app/main/TMainForm_CallLog.cpp" line="+25"/>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Presence on/off</source>
        <translation>Presence on/off</translation>
    </message>
    <message>
        <location line="+1"/>
        <location filename="../src/app/main/TMainForm_CallLog.cpp" line="+2"/>
        <source>Send message</source>
        <translation>Send message</translation>
    </message>
    <message>
        <location line="+1"/>
        <location filename="../src/app/main/TMainForm_CallLog.cpp" line="+2"/>
        <source>Select all</source>
        <translation>Select all</translation>
    </message>
    <message>
        <location filename="../src/app/main/TMainForm_CallLog.cpp" line="-29"/>
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Duration</source>
        <translation>Duration</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Reason</source>
        <translation>Reason</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Recording</source>
        <translation>Recording</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Call back</source>
        <translation>Call back</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Save to phone book</source>
        <translation>Save to phone book</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Show recording</source>
        <translation>Show recording</translation>
    </message>
    <message>
        <location filename="../src/app/main/TMainForm_Calls.cpp" line="+61"/>
        <source>speaker &quot;%1&quot;</source>
        <translation>speaker &quot;%1&quot;</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>microphone &quot;%1&quot;</source>
        <translation>microphone &quot;%1&quot;</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Cannot open the %1</source>
        <translation>Cannot open the %1</translation>
    </message>
    <message>
        <location line="+0"/>
        <source> and the </source>
        <translation> and the </translation>
    </message>
    <message>
        <location line="+62"/>
        <source>Call to %1 not connected</source>
        <translation>Call to %1 not connected</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Call to %1 not connected: %2</source>
        <translation>Call to %1 not connected: %2</translation>
    </message>
    <message>
        <location filename="../src/app/main/TMainForm_Events.cpp" line="-27"/>
        <source>Address</source>
        <translation>Address</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Host</source>
        <translation>Host</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Software</source>
        <translation>Software</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>TTL</source>
        <translation>TTL</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>registered</source>
        <comment>IDS_REGISTERED</comment>
        <translation>registered</translation>
    </message>
    <message>
        <location line="+4"/>
        <location line="+115"/>
        <source>registering</source>
        <comment>IDS_REGISTERING</comment>
        <translation>registering</translation>
    </message>
    <message>
        <location line="-59"/>
        <location filename="../src/app/main/TMainForm_Timer.cpp" line="+65"/>
        <source>no valid domain</source>
        <comment>IDS_NO_VALID_DOMAIN</comment>
        <translation>no valid domain</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>Mailbox</source>
        <comment>IDS_MAILBOX</comment>
        <translation>Mailbox</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>new messages</source>
        <comment>IDS_MWI</comment>
        <translation>new messages</translation>
    </message>
    <message>
        <location line="+38"/>
        <source>External DLL exception</source>
        <translation>External DLL exception</translation>
    </message>
    <message>
        <location filename="../src/app/main/TMainForm_Settings.cpp" line="+104"/>
        <location line="+194"/>
        <source>&amp;Show</source>
        <translation>&amp;Show</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>About %1</source>
        <translation>About %1</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>No help installed</source>
        <translation>No help installed</translation>
    </message>
    <message>
        <location filename="../src/app/main/TMainForm_WebContacts.cpp" line="+0"/>
        <source>Label</source>
        <translation>Label</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Synchronise</source>
        <translation>Synchronise</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Address book</source>
        <translation>Address book</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>User name</source>
        <translation>User name</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message>
        <location filename="../src/app/main/TMainForm_Startup.cpp" line="+117"/>
        <source>Do you really want to close Callwright?</source>
        <comment>IDS_CLOSE_APPLICATION</comment>
        <translation>Do you really want to close Callwright?</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Keep auto answer switched on for the next start?</source>
        <comment>IDS_SAVE_AUTOANSWER</comment>
        <translation>Keep auto answer switched on for the next start?</translation>
    </message>
    <message>
        <location filename="../src/app/main/TMainForm_Sound.cpp" line="+25"/>
        <source>opening device...</source>
        <translation>opening device...</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>SIP mode active</source>
        <translation>SIP mode active</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>CAPI mode active</source>
        <translation>CAPI mode active</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>error opening device</source>
        <translation>error opening device</translation>
    </message>
    <message>
        <location filename="../src/app/main/TMainForm_Devices.cpp" line="+42"/>
        <source>Microphone volume</source>
        <translation>Microphone volume</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Speaker volume</source>
        <translation>Speaker volume</translation>
    </message>
    <message>
        <location line="+54"/>
        <source>Default</source>
        <translation>Default</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>No sound settings program found (install %1)</source>
        <translation>No sound settings program found (install %1)</translation>
    </message>
    <message>
        <location filename="../src/app/main/TMainForm_Forwarding.cpp" line="+20"/>
        <source>Forward to</source>
        <translation>Forward to</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Profile</source>
        <translation>Profile</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>Cannot save the forwarding target</source>
        <translation>Cannot save the forwarding target</translation>
    </message>
    <message>
        <location filename="../src/app/main/TMainForm_Provider.cpp" line="+74"/>
        <source>Provider</source>
        <translation>Provider</translation>
    </message>
    <message>
        <location line="+45"/>
        <source>Open %1 in your web browser</source>
        <translation>Open %1 in your web browser</translation>
    </message>
    <message>
        <location filename="../src/app/main/TMainForm_Hotkeys.cpp" line="+21"/>
        <source>This desktop offers no global hot keys: neither its portal nor an X server provides them.</source>
        <translation>This desktop offers no global hot keys: neither its portal nor an X server provides them.</translation>
    </message>
    <message>
        <location line="+59"/>
        <source>%1 is already taken by another program.</source>
        <translation>%1 is already taken by another program.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 cannot be used as a hot key.</source>
        <translation>%1 cannot be used as a hot key.</translation>
    </message>
</context>
<context>
    <name>mainform::TPasswordPrompt</name>
    <message>
        <location filename="../src/app/main/PasswordPrompt.cpp" line="+14"/>
        <source>Save the password in the profile</source>
        <translation>Save the password in the profile</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Password</source>
        <translation>Password</translation>
    </message>
</context>
<context>
    <name>mainform::TPortalShortcuts</name>
    <message>
        <location filename="../src/app/main/PortalShortcuts.cpp" line="+83"/>
        <source>The desktop refused the global shortcuts: %1</source>
        <translation>The desktop refused the global shortcuts: %1</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>The desktop did not open a session for the global shortcuts.</source>
        <translation>The desktop did not open a session for the global shortcuts.</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>The global shortcuts were not confirmed on the desktop.</source>
        <translation>The global shortcuts were not confirmed on the desktop.</translation>
    </message>
</context>
<context>
    <name>mainform::TStatisticsPage</name>
    <message>
        <location filename="../src/app/main/StatisticsPage.cpp" line="+16"/>
        <source>Received packets</source>
        <translation>Received packets</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Received bytes</source>
        <translation>Received bytes</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Received jitter</source>
        <translation>Received jitter</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Received packet loss</source>
        <translation>Received packet loss</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Receive buffer (ms)</source>
        <translation>Receive buffer (ms)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sent packets</source>
        <translation>Sent packets</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sent bytes</source>
        <translation>Sent bytes</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sent jitter</source>
        <translation>Sent jitter</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sent packet loss</source>
        <translation>Sent packet loss</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Send buffer (ms)</source>
        <translation>Send buffer (ms)</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Received rate</source>
        <translation>Received rate</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sent rate</source>
        <translation>Sent rate</translation>
    </message>
</context>
<context>
    <name>profiles::ui::TConfigPages</name>
    <message>
        <location filename="../src/profiles/ui/ConfigPages.cpp" line="+121"/>
        <location line="+1"/>
        <location filename="../src/profiles/ui/ConfigPages_Profile.cpp" line="+60"/>
        <source>%1 ms</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 db</source>
        <translation>%1 db</translation>
    </message>
    <message>
        <location line="+69"/>
        <source>Rename profile</source>
        <translation>Rename profile</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The profile could not be renamed: a profile of that name exists or the name is reserved.</source>
        <comment>IDS_RENAME_FAILED</comment>
        <translation>The profile could not be renamed: a profile of that name exists or the name is reserved.</translation>
    </message>
    <message>
        <location line="+43"/>
        <source>Choose a certificate file</source>
        <translation>Choose a certificate file</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Certificates and keys (*.pem *.crt *.cer *.der *.key)</source>
        <translation>Certificates and keys (*.pem *.crt *.cer *.der *.key)</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>All files (*)</source>
        <translation>All files (*)</translation>
    </message>
</context>
<context>
    <name>profiles::ui::TRenameDlgForm</name>
    <message>
        <location filename="../src/profiles/ui/ProfileNameDlg.cpp" line="+37"/>
        <source>Rename profile</source>
        <translation>Rename profile</translation>
    </message>
</context>
<context>
    <name>profiles::ui::TSaveAsDlgForm</name>
    <message>
        <location line="-4"/>
        <source>Save profile as</source>
        <translation>Save profile as</translation>
    </message>
</context>
<context>
    <name>profiles::ui::TSoundSettings</name>
    <message>
        <location filename="../src/profiles/ui/SoundSettings.cpp" line="+83"/>
        <source>Sound system:</source>
        <translation>Sound system:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Microphone:</source>
        <translation>Microphone:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Microphone level:</source>
        <translation>Microphone level:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Speaker:</source>
        <translation>Speaker:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Ring tone on:</source>
        <translation>Ring tone on:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Test tone</source>
        <translation>Test tone</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Plays the ring tone once on the chosen speaker</source>
        <translation>Plays the ring tone once on the chosen speaker</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Speak into the microphone: the bar moves with your voice</source>
        <translation>Speak into the microphone: the bar moves with your voice</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+37"/>
        <source>Default device</source>
        <translation>Default device</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>The microphone cannot be opened.</source>
        <translation>The microphone cannot be opened.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The microphone level can be shown for PulseAudio devices only.</source>
        <translation>The microphone level can be shown for PulseAudio devices only.</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>The test tone cannot be played now (no such device, or a call is shown).</source>
        <translation>The test tone cannot be played now (no such device, or a call is shown).</translation>
    </message>
</context>
<context>
    <name>profiles::ui::TWizardForm</name>
    <message>
        <location filename="../src/profiles/ui/WizardForm.cpp" line="+53"/>
        <source>Configuration wizard</source>
        <translation>Configuration wizard</translation>
    </message>
    <message>
        <location line="+73"/>
        <source>Sign up...</source>
        <translation>Sign up...</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+33"/>
        <location line="+21"/>
        <source>Next &gt;</source>
        <translation>Next &gt;</translation>
    </message>
    <message>
        <location line="-54"/>
        <location line="+33"/>
        <location line="+21"/>
        <source>Forward</source>
        <translation>Forward</translation>
    </message>
    <message>
        <location line="-52"/>
        <source>Registrar:</source>
        <translation>Registrar:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Domain (realm):</source>
        <translation>Domain (realm):</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>STUN server:</source>
        <translation>STUN server:</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Choose your provider, or enter its settings:</source>
        <translation>Choose your provider, or enter its settings:</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>Authentication name (if different):</source>
        <translation>Authentication name (if different):</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+21"/>
        <location line="+25"/>
        <source>&lt; Back</source>
        <translation>&lt; Back</translation>
    </message>
    <message>
        <location line="-46"/>
        <location line="+21"/>
        <location line="+25"/>
        <source>Backward</source>
        <translation>Backward</translation>
    </message>
    <message>
        <location line="-42"/>
        <source>Password:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Your address:</source>
        <translation>Your address:</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Enter your account as your provider gave it:</source>
        <translation>Enter your account as your provider gave it:</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Choose your microphone and speaker:</source>
        <translation>Choose your microphone and speaker:</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Register at the server now</source>
        <translation>Register at the server now</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Finish</source>
        <translation>Finish</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Confirm</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Account:</source>
        <translation>Account:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Profile name:</source>
        <translation>Profile name:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The wizard creates this account:</source>
        <translation>The wizard creates this account:</translation>
    </message>
    <message>
        <location filename="../src/profiles/ui/WizardForm_Pages.cpp" line="+33"/>
        <source>Manual entry</source>
        <comment>ID_MANUAL</comment>
        <translation>Manual entry</translation>
    </message>
    <message>
        <location line="+40"/>
        <source>The sign-up cannot be received: no local port is free.</source>
        <translation>The sign-up cannot be received: no local port is free.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Open %1 in your web browser to sign up.</source>
        <translation>Open %1 in your web browser to sign up.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Sign up in your web browser; the wizard goes on when the provider sends your account.</source>
        <translation>Sign up in your web browser; the wizard goes on when the provider sends your account.</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>The sign-up succeeded: your account has been filled in.</source>
        <comment>ID_SIGNUP_SUCCEEDED</comment>
        <translation>The sign-up succeeded: your account has been filled in.</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Phone number:</source>
        <comment>ID_PhoneNumber</comment>
        <translation>Phone number:</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>User name:</source>
        <translation>User name:</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Please enter your user name.</source>
        <comment>ID_NO_USERNAME</comment>
        <translation>Please enter your user name.</translation>
    </message>
    <message>
        <location line="+43"/>
        <source>The profile file %1 cannot be written.</source>
        <translation>The profile file %1 cannot be written.</translation>
    </message>
</context>
</TS>
