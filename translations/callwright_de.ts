<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>AccountPage</name>
    <message>
        <location filename="../src/profiles/ui/AccountPage.ui" line="+9"/>
        <source>&amp;User name:</source>
        <translation>&amp;Benutzername:</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>&amp;Authentication name:</source>
        <translation>&amp;Authentifizierungsname:</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>same as the user name</source>
        <translation>wie der Benutzername</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Pass&amp;word:</source>
        <translation>Pass&amp;wort:</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>S&amp;how</source>
        <translation>&amp;Anzeigen</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>&amp;Display name:</source>
        <translation>&amp;Anzeigename:</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Own &amp;number:</source>
        <translation>Eigene &amp;Nummer:</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>&amp;Mailbox number:</source>
        <translation>&amp;Mailbox-Nummer:</translation>
    </message>
</context>
<context>
    <name>CertificatePage</name>
    <message>
        <location filename="../src/profiles/ui/CertificatePage.ui" line="+9"/>
        <source>&amp;Server certificate or its CA:</source>
        <translation>&amp;Server-Zertifikat oder seine Zertifizierungsstelle:</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Server &amp;key (not used: the client certificate&apos;s file holds its key):</source>
        <translation>Server-&amp;Schlüssel (nicht verwendet: die Datei des Client-Zertifikats enthält seinen Schlüssel):</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>&amp;Client certificate:</source>
        <translation>&amp;Client-Zertifikat:</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>C&amp;heck the server&apos;s certificate (always: a TLS server whose certificate fails is refused)</source>
        <translation>Zertifikat des Servers &amp;prüfen (immer: ein TLS-Server, dessen Zertifikat nicht besteht, wird abgelehnt)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Trust the certificate authorities of the system (always, beside the server certificate above)</source>
        <translation>&amp;Den Zertifizierungsstellen des Systems vertrauen (immer, neben dem Server-Zertifikat oben)</translation>
    </message>
</context>
<context>
    <name>CodecPage</name>
    <message>
        <location filename="../src/profiles/ui/CodecPage.ui" line="+11"/>
        <source>&amp;Codecs in order of preference:</source>
        <translation>&amp;Codecs in der bevorzugten Reihenfolge:</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>&amp;Up</source>
        <translation>&amp;Hoch</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Do&amp;wn</source>
        <translation>&amp;Runter</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>&amp;Echo canceller tail:</source>
        <translation>&amp;Echounterdrückung, Nachlauf:</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>S&amp;ilence suppression:</source>
        <translation>S&amp;tilleunterdrückung:</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Voice activity detection</source>
        <translation>Sprachaktivitätserkennung</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Voice activity detection with comfort noise</source>
        <translation>Sprachaktivitätserkennung mit Komfortrauschen</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Noise suppression, microphone:</source>
        <translation>Rauschunterdrückung, Mikrofon:</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Noise suppression, speaker:</source>
        <translation>Rauschunterdrückung, Lautsprecher:</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Speech processing</source>
        <translation>Sprachverarbeitung</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Gain control, microphone</source>
        <translation>Pegelregelung, Mikrofon</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Gain control, speaker</source>
        <translation>Pegelregelung, Lautsprecher</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Noise filter, microphone</source>
        <translation>Rauschfilter, Mikrofon</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Noise filter, speaker</source>
        <translation>Rauschfilter, Lautsprecher</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Music on hold</source>
        <translation>&amp;Wartemusik</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>G.726 in &amp;AAL2 byte order</source>
        <translation>G.726 in &amp;AAL2-Bytereihenfolge</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Speech encryption</source>
        <translation>Sprachverschlüsselung</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;SRTP</source>
        <translation>&amp;SRTP</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>SRTP only (RTP/SA&amp;VP)</source>
        <translation>Nur SRTP (RTP/SA&amp;VP)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;ZRTP (not available: no ZRTP peer to prove it against; SRTP encrypts the speech)</source>
        <translation>&amp;ZRTP (nicht verfügbar: keine ZRTP-Gegenstelle, um es zu prüfen; SRTP verschlüsselt die Sprache)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>ZRTP mas&amp;querade (not available)</source>
        <translation>ZRTP-&amp;Maskierung (nicht verfügbar)</translation>
    </message>
</context>
<context>
    <name>NetworkPage</name>
    <message>
        <location filename="../src/profiles/ui/NetworkPage.ui" line="+7"/>
        <source>No &amp;fallback to another transport (always: the phone never changes the transport by itself)</source>
        <translation>Kein &amp;Ausweichen auf ein anderes Transportprotokoll (immer: das Telefon wechselt das Transportprotokoll nie von selbst)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Find &amp;neighbours on the local network (mDNS)</source>
        <translation>&amp;Nachbarn im lokalen Netz finden (mDNS)</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Check the &amp;firewall (not available: the phone has no firewall check)</source>
        <translation>&amp;Firewall prüfen (nicht verfügbar: das Telefon hat keine Firewall-Prüfung)</translation>
    </message>
    <message>
        <location line="-3"/>
        <source>Use IPv&amp;6</source>
        <translation>IPv&amp;6 verwenden</translation>
    </message>
    <message>
        <location line="-1"/>
        <source>Open the phone&apos;s ports on the router (&amp;UPnP)</source>
        <translation>Die Ports des Telefons am Router öffnen (&amp;UPnP)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Dual stack (IPv4 and IPv6, each call in its peer&apos;s)</source>
        <translation>&amp;Dual-Stack (IPv4 und IPv6, jeder Anruf in dem seines Gegenübers)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Mark speech packets for &amp;quality of service</source>
        <translation>Sprachpakete für &amp;Dienstgüte markieren</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Allow the caller to ask for &amp;automatic answer</source>
        <translation>Dem Anrufer &amp;automatische Annahme erlauben</translation>
    </message>
</context>
<context>
    <name>ProfileNameDlg</name>
    <message>
        <location filename="../src/profiles/ui/ProfileNameDlg.ui" line="+9"/>
        <source>Profile &amp;name:</source>
        <translation>Profil&amp;name:</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../src/app/main/AboutBox.cpp" line="+18"/>
        <source>A softphone around a CAPI 2.0 driver.</source>
        <translation>Ein Softphone für einen CAPI-2.0-Treiber.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Licence: %1</source>
        <translation>Lizenz: %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Telephony driver: %1</source>
        <translation>Telefonietreiber: %1</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>none open</source>
        <translation>keiner geöffnet</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Libraries:</source>
        <translation>Bibliotheken:</translation>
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
        <translation>S&amp;TUN-Server:</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>&amp;Local port:</source>
        <translation>&amp;Lokaler Port:</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Re&amp;gister at the server</source>
        <translation>Am Server &amp;registrieren</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Registration &amp;period:</source>
        <translation>Registrierungs&amp;intervall:</translation>
    </message>
    <message>
        <location line="+6"/>
        <source> s</source>
        <translation> s</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Ask for &amp;message-waiting notices</source>
        <translation>&amp;Hinweise auf wartende Nachrichten anfordern</translation>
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
        <translation>Anruf</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>State</source>
        <translation>Zustand</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Duration</source>
        <translation>Dauer</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Display</source>
        <translation>Anzeige</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>calling</source>
        <translation>wählt</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>ringing</source>
        <translation>klingelt</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>incoming call</source>
        <translation>eingehender Anruf</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>connected</source>
        <translation>verbunden</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>on hold</source>
        <translation>gehalten</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>forwarded</source>
        <translation>weitergeleitet</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>ended</source>
        <translation>beendet</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>ended: %1</source>
        <translation>beendet: %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1, encrypted</source>
        <translation>%1, verschlüsselt</translation>
    </message>
</context>
<context>
    <name>TConfigPages</name>
    <message>
        <location filename="../src/profiles/ui/ConfigPages.ui" line="+13"/>
        <source>&amp;Profile:</source>
        <translation>&amp;Profil:</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Save the profile and apply it (ends every call)</source>
        <translation>Profil speichern und anwenden (beendet alle Gespräche)</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Save &amp;as...</source>
        <translation>Speichern &amp;unter...</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>&amp;Rename...</source>
        <translation>&amp;Umbenennen...</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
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
        <translation>Wählen</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Dial or answer</source>
        <translation>Wählen oder annehmen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Hang up</source>
        <translation>Auflegen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Redial</source>
        <translation>Wahlwiederholung</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Dial the last number again</source>
        <translation>Letzte Nummer erneut wählen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Hold</source>
        <translation>Halten</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Hold the call</source>
        <translation>Gespräch halten</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Conf.</source>
        <translation>Konf.</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Conference</source>
        <translation>Konferenz</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Forward</source>
        <translation>Weiterleiten</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Call forwarding</source>
        <translation>Anrufweiterleitung</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>DND</source>
        <translation>Nicht stören</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Do not disturb</source>
        <translation>Nicht stören</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Waiting</source>
        <translation>Wartend</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Call waiting</source>
        <translation>Anklopfen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Anon.</source>
        <translation>Anon.</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Anonymous calling</source>
        <translation>Anonym anrufen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Mic</source>
        <translation>Mikro</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Microphone</source>
        <translation>Mikrofon</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Speaker</source>
        <translation>Lautsprecher</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Pages</source>
        <translation>Seiten</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Show or hide the pages</source>
        <translation>Seiten zeigen oder verbergen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Number or address to dial</source>
        <translation>Zu wählende Nummer oder Adresse</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Number</source>
        <translation>Nummer</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>State</source>
        <translation>Zustand</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Duration</source>
        <translation>Dauer</translation>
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
        <translation>Telefonbuch</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Call log</source>
        <translation>Anrufliste</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Web contacts</source>
        <translation>Web-Kontakte</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Forwarding</source>
        <translation>Weiterleitung</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Neighbours</source>
        <translation>Nachbarn</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Configuration</source>
        <translation>Konfiguration</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Account</source>
        <translation>Konto</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Network</source>
        <translation>Netzwerk</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Certificates</source>
        <translation>Zertifikate</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Sound</source>
        <translation>Audio</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Statistics</source>
        <translation>Statistik</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Messages</source>
        <translation>Nachrichten</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Number for a short message</source>
        <translation>Nummer für eine Kurznachricht</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>&amp;Send</source>
        <translation>&amp;Senden</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>C&amp;lear</source>
        <translation>&amp;Leeren</translation>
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
        <translation>&amp;Anruf</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Options</source>
        <translation>&amp;Optionen</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>&amp;Sample rate</source>
        <translation>&amp;Abtastrate</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>&amp;Profile order</source>
        <translation>&amp;Profilreihenfolge</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>&amp;Language</source>
        <translation>&amp;Sprache</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+48"/>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <location line="-40"/>
        <source>Configuration &amp;wizard...</source>
        <translation>Konfigurations&amp;assistent...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Handle call &amp;links</source>
        <translation>Anruf&amp;links übernehmen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Ctrl+Q</source>
        <translation>Ctrl+Q</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Dial / answer</source>
        <translation>&amp;Wählen / annehmen</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+38"/>
        <source>&amp;Hang up</source>
        <translation>&amp;Auflegen</translation>
    </message>
    <message>
        <location line="-37"/>
        <source>H&amp;old</source>
        <translation>&amp;Halten</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Conference</source>
        <translation>&amp;Konferenz</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Call &amp;forwarding</source>
        <translation>Anruf&amp;weiterleitung</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Do &amp;not disturb</source>
        <translation>&amp;Nicht stören</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Call &amp;waiting</source>
        <translation>&amp;Anklopfen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Anonymous</source>
        <translation>&amp;Anonym</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Auto &amp;answer</source>
        <translation>Automatisch &amp;annehmen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Record calls</source>
        <translation>Gespräche &amp;aufzeichnen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Pages</source>
        <translation>&amp;Seiten</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Messages page</source>
        <translation>&amp;Nachrichtenseite</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Debug page</source>
        <translation>&amp;Debug-Seite</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Web contacts</source>
        <translation>&amp;Web-Kontakte</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Tool bar &amp;captions</source>
        <translation>&amp;Beschriftung der Werkzeugleiste</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Tray icon</source>
        <translation>&amp;Symbol im Infobereich</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Hide from task bar when minimised</source>
        <translation>&amp;Minimiert nicht in der Taskleiste zeigen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Debug output</source>
        <translation>&amp;Debug-Ausgabe</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Hot keys...</source>
        <translation>&amp;Tastenkürzel...</translation>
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
        <translation>&amp;Unsortiert</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>By &amp;name</source>
        <translation>Nach &amp;Name</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>By &amp;use</source>
        <translation>Nach &amp;Nutzung</translation>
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
        <translation>&amp;Annehmen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;About Callwright...</source>
        <translation>&amp;Über Callwright...</translation>
    </message>
    <message>
        <location filename="../src/app/main/CloseQuestion.cpp" line="+16"/>
        <source>Don&apos;t ask again</source>
        <comment>IDS_SAVE_DONT_ASK_AGAIN</comment>
        <translation>Nicht mehr fragen</translation>
    </message>
    <message>
        <location filename="../src/app/main/TMainForm_WebContacts.cpp" line="+97"/>
        <source>Authenticating...</source>
        <comment>IDS_GSTATUS_AUTHENTICATING</comment>
        <translation>Anmeldung läuft...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Authenticated</source>
        <comment>IDS_GSTATUS_AUTHENTICATED</comment>
        <translation>Angemeldet</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Authentication failed</source>
        <comment>IDS_GSTATUS_AUTHENTICATION_FAILED</comment>
        <translation>Anmeldung fehlgeschlagen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Loading contacts...</source>
        <comment>IDS_GSTATUS_CONTACTS_LOADING</comment>
        <translation>Kontakte werden geladen...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Converting contacts...</source>
        <comment>IDS_GSTATUS_CONTACTS_CONVERTING</comment>
        <translation>Kontakte werden umgewandelt...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Contacts loaded</source>
        <comment>IDS_GSTATUS_CONTACTS_LOADED</comment>
        <translation>Kontakte geladen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Loading the contacts failed</source>
        <comment>IDS_GSTATUS_CONTACTS_FAILED</comment>
        <translation>Laden der Kontakte fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>mainform::Entry</name>
    <message>
        <location filename="../src/app/main/Entry.cpp" line="+94"/>
        <source>Callwright cannot start: no private runtime folder (%1).</source>
        <translation>Callwright kann nicht starten: kein privater Laufzeitordner (%1).</translation>
    </message>
</context>
<context>
    <name>mainform::TDesktopAlert</name>
    <message>
        <location filename="../src/app/main/DesktopAlert.cpp" line="+26"/>
        <source>Answer</source>
        <translation>Annehmen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Reject</source>
        <translation>Abweisen</translation>
    </message>
</context>
<context>
    <name>mainform::TExceptionDialog</name>
    <message>
        <location filename="../src/app/main/ExceptionDlg.cpp" line="+30"/>
        <source>Error</source>
        <translation>Fehler</translation>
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
        <translation>Senden</translation>
    </message>
</context>
<context>
    <name>mainform::THotkeyForm</name>
    <message>
        <location filename="../src/app/main/HotkeyDlg.cpp" line="+79"/>
        <source>Hot keys</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Use global hot keys</source>
        <translation>Globale Tastenkürzel verwenden</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Dial / answer</source>
        <translation>Wählen / annehmen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Hang up</source>
        <translation>Auflegen</translation>
    </message>
</context>
<context>
    <name>mainform::TMainForm</name>
    <message>
        <location filename="../src/app/main/TMainForm.cpp" line="+123"/>
        <location filename="../src/app/main/TMainForm_Events.cpp" line="+74"/>
        <source>not registered</source>
        <comment>IDS_NOTREGISTERED</comment>
        <translation>nicht registriert</translation>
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
        <translation>Nummer</translation>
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
        <translation>Anwesenheit</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Web page</source>
        <translation>Webseite</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Call</source>
        <translation>Anruf</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>New entry</source>
        <translation>Neuer Eintrag</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <location line="+1"/>
        <location filename="../src/app/main/TMainForm_CallLog.cpp" line="+25"/>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Presence on/off</source>
        <translation>Anwesenheit an/aus</translation>
    </message>
    <message>
        <location line="+1"/>
        <location filename="../src/app/main/TMainForm_CallLog.cpp" line="+2"/>
        <source>Send message</source>
        <translation>Nachricht senden</translation>
    </message>
    <message>
        <location line="+1"/>
        <location filename="../src/app/main/TMainForm_CallLog.cpp" line="+2"/>
        <source>Select all</source>
        <translation>Alles markieren</translation>
    </message>
    <message>
        <location filename="../src/app/main/TMainForm_CallLog.cpp" line="-29"/>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Duration</source>
        <translation>Dauer</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Reason</source>
        <translation>Grund</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Recording</source>
        <translation>Aufzeichnung</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Call back</source>
        <translation>Zurückrufen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Save to phone book</source>
        <translation>Im Telefonbuch speichern</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Show recording</source>
        <translation>Aufzeichnung zeigen</translation>
    </message>
    <message>
        <location filename="../src/app/main/TMainForm_Calls.cpp" line="+61"/>
        <source>speaker &quot;%1&quot;</source>
        <translation>den Lautsprecher &quot;%1&quot;</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>microphone &quot;%1&quot;</source>
        <translation>das Mikrofon &quot;%1&quot;</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Cannot open the %1</source>
        <translation>Kann %1 nicht öffnen</translation>
    </message>
    <message>
        <location line="+0"/>
        <source> and the </source>
        <translation> und das </translation>
    </message>
    <message>
        <location line="+62"/>
        <source>Call to %1 not connected</source>
        <translation>Anruf an %1 nicht verbunden</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Call to %1 not connected: %2</source>
        <translation>Anruf an %1 nicht verbunden: %2</translation>
    </message>
    <message>
        <location filename="../src/app/main/TMainForm_Events.cpp" line="-27"/>
        <source>Address</source>
        <translation>Adresse</translation>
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
        <translation>registriert</translation>
    </message>
    <message>
        <location line="+4"/>
        <location line="+115"/>
        <source>registering</source>
        <comment>IDS_REGISTERING</comment>
        <translation>registriere</translation>
    </message>
    <message>
        <location line="-59"/>
        <location filename="../src/app/main/TMainForm_Timer.cpp" line="+65"/>
        <source>no valid domain</source>
        <comment>IDS_NO_VALID_DOMAIN</comment>
        <translation>keine gültige Domäne</translation>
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
        <translation>neue Nachrichten</translation>
    </message>
    <message>
        <location line="+38"/>
        <source>External DLL exception</source>
        <translation>Fehler in einer externen Bibliothek</translation>
    </message>
    <message>
        <location filename="../src/app/main/TMainForm_Settings.cpp" line="+104"/>
        <location line="+194"/>
        <source>&amp;Show</source>
        <translation>&amp;Anzeigen</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>About %1</source>
        <translation>Über %1</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>No help installed</source>
        <translation>Keine Hilfe installiert</translation>
    </message>
    <message>
        <location filename="../src/app/main/TMainForm_WebContacts.cpp" line="+0"/>
        <source>Label</source>
        <translation>Bezeichnung</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Synchronise</source>
        <translation>Abgleichen</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Address book</source>
        <translation>Adressbuch</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>User name</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <location filename="../src/app/main/TMainForm_Startup.cpp" line="+117"/>
        <source>Do you really want to close Callwright?</source>
        <comment>IDS_CLOSE_APPLICATION</comment>
        <translation>Wollen Sie Callwright wirklich beenden?</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Keep auto answer switched on for the next start?</source>
        <comment>IDS_SAVE_AUTOANSWER</comment>
        <translation>Automatische Annahme für den nächsten Start eingeschaltet lassen?</translation>
    </message>
    <message>
        <location filename="../src/app/main/TMainForm_Sound.cpp" line="+25"/>
        <source>opening device...</source>
        <translation>Gerät wird geöffnet...</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>SIP mode active</source>
        <translation>SIP-Modus aktiv</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>CAPI mode active</source>
        <translation>CAPI-Modus aktiv</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>error opening device</source>
        <translation>Fehler beim Öffnen des Geräts</translation>
    </message>
    <message>
        <location filename="../src/app/main/TMainForm_Devices.cpp" line="+42"/>
        <source>Microphone volume</source>
        <translation>Mikrofonlautstärke</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Speaker volume</source>
        <translation>Lautsprecherlautstärke</translation>
    </message>
    <message>
        <location line="+54"/>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>No sound settings program found (install %1)</source>
        <translation>Kein Programm für die Toneinstellungen gefunden (%1 installieren)</translation>
    </message>
    <message>
        <location filename="../src/app/main/TMainForm_Forwarding.cpp" line="+20"/>
        <source>Forward to</source>
        <translation>Weiterleiten an</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Profile</source>
        <translation>Profil</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>Cannot save the forwarding target</source>
        <translation>Das Weiterleitungsziel kann nicht gespeichert werden</translation>
    </message>
    <message>
        <location filename="../src/app/main/TMainForm_Provider.cpp" line="+74"/>
        <source>Provider</source>
        <translation>Anbieter</translation>
    </message>
    <message>
        <location line="+45"/>
        <source>Open %1 in your web browser</source>
        <translation>%1 im Webbrowser öffnen</translation>
    </message>
    <message>
        <location filename="../src/app/main/TMainForm_Hotkeys.cpp" line="+21"/>
        <source>This desktop offers no global hot keys: neither its portal nor an X server provides them.</source>
        <translation>Diese Arbeitsumgebung bietet keine globalen Tastenkürzel: Weder ihr Portal noch ein X-Server stellt sie bereit.</translation>
    </message>
    <message>
        <location line="+59"/>
        <source>%1 is already taken by another program.</source>
        <translation>%1 ist schon von einem anderen Programm belegt.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 cannot be used as a hot key.</source>
        <translation>%1 kann nicht als Tastenkürzel dienen.</translation>
    </message>
</context>
<context>
    <name>mainform::TPasswordPrompt</name>
    <message>
        <location filename="../src/app/main/PasswordPrompt.cpp" line="+14"/>
        <source>Save the password in the profile</source>
        <translation>Passwort im Profil speichern</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
</context>
<context>
    <name>mainform::TPortalShortcuts</name>
    <message>
        <location filename="../src/app/main/PortalShortcuts.cpp" line="+83"/>
        <source>The desktop refused the global shortcuts: %1</source>
        <translation>Die Arbeitsumgebung hat die globalen Tastenkürzel abgelehnt: %1</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>The desktop did not open a session for the global shortcuts.</source>
        <translation>Die Arbeitsumgebung hat keine Sitzung für die globalen Tastenkürzel geöffnet.</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>The global shortcuts were not confirmed on the desktop.</source>
        <translation>Die globalen Tastenkürzel wurden in der Arbeitsumgebung nicht bestätigt.</translation>
    </message>
</context>
<context>
    <name>mainform::TStatisticsPage</name>
    <message>
        <location filename="../src/app/main/StatisticsPage.cpp" line="+16"/>
        <source>Received packets</source>
        <translation>Empfangene Pakete</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Received bytes</source>
        <translation>Empfangene Bytes</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Received jitter</source>
        <translation>Empfangener Jitter</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Received packet loss</source>
        <translation>Empfangsverlust</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Receive buffer (ms)</source>
        <translation>Empfangspuffer (ms)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sent packets</source>
        <translation>Gesendete Pakete</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sent bytes</source>
        <translation>Gesendete Bytes</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sent jitter</source>
        <translation>Gesendeter Jitter</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sent packet loss</source>
        <translation>Sendeverlust</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Send buffer (ms)</source>
        <translation>Sendepuffer (ms)</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Received rate</source>
        <translation>Empfangsrate</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sent rate</source>
        <translation>Senderate</translation>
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
        <translation>%1 dB</translation>
    </message>
    <message>
        <location line="+69"/>
        <source>Rename profile</source>
        <translation>Profil umbenennen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The profile could not be renamed: a profile of that name exists or the name is reserved.</source>
        <comment>IDS_RENAME_FAILED</comment>
        <translation>Das Profil konnte nicht umbenannt werden: ein Profil dieses Namens existiert, oder der Name ist reserviert.</translation>
    </message>
    <message>
        <location line="+43"/>
        <source>Choose a certificate file</source>
        <translation>Zertifikatsdatei wählen</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Certificates and keys (*.pem *.crt *.cer *.der *.key)</source>
        <translation>Zertifikate und Schlüssel (*.pem *.crt *.cer *.der *.key)</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
</context>
<context>
    <name>profiles::ui::TRenameDlgForm</name>
    <message>
        <location filename="../src/profiles/ui/ProfileNameDlg.cpp" line="+37"/>
        <source>Rename profile</source>
        <translation>Profil umbenennen</translation>
    </message>
</context>
<context>
    <name>profiles::ui::TSaveAsDlgForm</name>
    <message>
        <location line="-4"/>
        <source>Save profile as</source>
        <translation>Profil speichern unter</translation>
    </message>
</context>
<context>
    <name>profiles::ui::TSoundSettings</name>
    <message>
        <location filename="../src/profiles/ui/SoundSettings.cpp" line="+83"/>
        <source>Sound system:</source>
        <translation>Audiosystem:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Microphone:</source>
        <translation>Mikrofon:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Microphone level:</source>
        <translation>Mikrofonpegel:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Speaker:</source>
        <translation>Lautsprecher:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Ring tone on:</source>
        <translation>Klingelton über:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Test tone</source>
        <translation>Testton</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Plays the ring tone once on the chosen speaker</source>
        <translation>Spielt den Klingelton einmal über den gewählten Lautsprecher</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Speak into the microphone: the bar moves with your voice</source>
        <translation>Sprechen Sie ins Mikrofon: Der Balken bewegt sich mit Ihrer Stimme</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+37"/>
        <source>Default device</source>
        <translation>Standardgerät</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>The microphone cannot be opened.</source>
        <translation>Das Mikrofon kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The microphone level can be shown for PulseAudio devices only.</source>
        <translation>Der Mikrofonpegel kann nur für PulseAudio-Geräte angezeigt werden.</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>The test tone cannot be played now (no such device, or a call is shown).</source>
        <translation>Der Testton kann jetzt nicht gespielt werden (Gerät fehlt oder ein Gespräch wird angezeigt).</translation>
    </message>
</context>
<context>
    <name>profiles::ui::TWizardForm</name>
    <message>
        <location filename="../src/profiles/ui/WizardForm.cpp" line="+53"/>
        <source>Configuration wizard</source>
        <translation>Konfigurationsassistent</translation>
    </message>
    <message>
        <location line="+73"/>
        <source>Sign up...</source>
        <translation>Registrieren...</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+33"/>
        <location line="+21"/>
        <source>Next &gt;</source>
        <translation>Weiter &gt;</translation>
    </message>
    <message>
        <location line="-54"/>
        <location line="+33"/>
        <location line="+21"/>
        <source>Forward</source>
        <translation>Vorwärts</translation>
    </message>
    <message>
        <location line="-52"/>
        <source>Registrar:</source>
        <translation>Registrar:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Domain (realm):</source>
        <translation>Domäne (Realm):</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>STUN server:</source>
        <translation>STUN-Server:</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Choose your provider, or enter its settings:</source>
        <translation>Wählen Sie Ihren Anbieter oder geben Sie seine Einstellungen ein:</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>Authentication name (if different):</source>
        <translation>Authentifizierungsname (falls abweichend):</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+21"/>
        <location line="+25"/>
        <source>&lt; Back</source>
        <translation>&lt; Zurück</translation>
    </message>
    <message>
        <location line="-46"/>
        <location line="+21"/>
        <location line="+25"/>
        <source>Backward</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <location line="-42"/>
        <source>Password:</source>
        <translation>Passwort:</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Your address:</source>
        <translation>Ihre Adresse:</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Enter your account as your provider gave it:</source>
        <translation>Geben Sie Ihr Konto so ein, wie Ihr Anbieter es Ihnen mitgeteilt hat:</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Choose your microphone and speaker:</source>
        <translation>Wählen Sie Mikrofon und Lautsprecher:</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Register at the server now</source>
        <translation>Jetzt am Server anmelden</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Finish</source>
        <translation>Fertigstellen</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Account:</source>
        <translation>Konto:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Profile name:</source>
        <translation>Profilname:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The wizard creates this account:</source>
        <translation>Der Assistent legt dieses Konto an:</translation>
    </message>
    <message>
        <location filename="../src/profiles/ui/WizardForm_Pages.cpp" line="+33"/>
        <source>Manual entry</source>
        <comment>ID_MANUAL</comment>
        <translation>Manuelle Eingabe</translation>
    </message>
    <message>
        <location line="+40"/>
        <source>The sign-up cannot be received: no local port is free.</source>
        <translation>Die Registrierung kann nicht empfangen werden: kein lokaler Port ist frei.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Open %1 in your web browser to sign up.</source>
        <translation>Öffnen Sie %1 in Ihrem Webbrowser, um sich zu registrieren.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Sign up in your web browser; the wizard goes on when the provider sends your account.</source>
        <translation>Registrieren Sie sich in Ihrem Webbrowser; der Assistent fährt fort, sobald der Anbieter Ihr Konto sendet.</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>The sign-up succeeded: your account has been filled in.</source>
        <comment>ID_SIGNUP_SUCCEEDED</comment>
        <translation>Die Registrierung war erfolgreich: Ihr Konto wurde eingetragen.</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Phone number:</source>
        <comment>ID_PhoneNumber</comment>
        <translation>Telefonnummer:</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>User name:</source>
        <translation>Benutzername:</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Please enter your user name.</source>
        <comment>ID_NO_USERNAME</comment>
        <translation>Bitte geben Sie Ihren Benutzernamen ein.</translation>
    </message>
    <message>
        <location line="+43"/>
        <source>The profile file %1 cannot be written.</source>
        <translation>Die Profildatei %1 kann nicht geschrieben werden.</translation>
    </message>
</context>
</TS>
