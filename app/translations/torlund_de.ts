<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>CAboutDlg</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Torlund, the Halvik restore utility</source>
        <translation>Torlund, das Wiederherstellungsprogramm von Halvik</translation>
    </message>
</context>
<context>
    <name>CDesktopServices</name>
    <message>
        <source>Restoring a panel backup</source>
        <translation>Sicherung wird auf die Zentrale zurückgespielt</translation>
    </message>
    <message>
        <source>Restore failed: </source>
        <translation>Wiederherstellung fehlgeschlagen: </translation>
    </message>
    <message>
        <source>Nothing was sent to the panel.</source>
        <translation>An die Zentrale wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>Restore complete: the panel holds the backup</source>
        <translation>Wiederherstellung abgeschlossen: Die Sicherung ist auf der Zentrale</translation>
    </message>
    <message>
        <source>Backup saved: the panel&apos;s backup is in a file</source>
        <translation>Sicherung gespeichert: Die Sicherung der Zentrale liegt in einer Datei</translation>
    </message>
    <message>
        <source>Backup failed: </source>
        <translation>Sicherung fehlgeschlagen: </translation>
    </message>
    <message>
        <source>Compared: the panel holds exactly this backup</source>
        <translation>Verglichen: Die Zentrale enthält genau diese Sicherung</translation>
    </message>
    <message>
        <source>Compared: the panel holds another backup</source>
        <translation>Verglichen: Die Zentrale enthält eine andere Sicherung</translation>
    </message>
    <message>
        <source>Compare failed: </source>
        <translation>Vergleich fehlgeschlagen: </translation>
    </message>
</context>
<context>
    <name>CHelpDlg</name>
    <message>
        <source>Help: When a Restore Fails</source>
        <translation>Hilfe: Wenn eine Wiederherstellung fehlschlägt</translation>
    </message>
    <message>
        <source>Troubleshooting guide</source>
        <translation>Anleitung zur Fehlersuche</translation>
    </message>
    <message>
        <source>The troubleshooting guide is missing from this build.</source>
        <translation>In diesem Build fehlt die Anleitung zur Fehlersuche.</translation>
    </message>
</context>
<context>
    <name>CPanelSettingsDlg</name>
    <message>
        <source>Panel Settings</source>
        <translation>Einstellungen der Zentrale</translation>
    </message>
    <message>
        <source>Host name or IP address, optionally followed by :port (default 21)</source>
        <translation>Hostname oder IP-Adresse, wahlweise gefolgt von :Port (Standard 21)</translation>
    </message>
    <message>
        <source>unchanged</source>
        <translation>unverändert</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>Abbre&amp;chen</translation>
    </message>
    <message>
        <source>Use &amp;Factory Password</source>
        <translation>&amp;Werkspasswort verwenden</translation>
    </message>
    <message>
        <source>The panel&apos;s factory password will be used.</source>
        <translation>Künftig wird das Werkspasswort der Zentrale verwendet.</translation>
    </message>
    <message>
        <source>Panel &amp;address:</source>
        <translation>&amp;Adresse der Zentrale:</translation>
    </message>
    <message>
        <source>&amp;User name:</source>
        <translation>&amp;Benutzername:</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>&amp;Passwort:</translation>
    </message>
    <message>
        <source>The settings cannot be changed while a backup is being sent.</source>
        <translation>Während eine Sicherung gesendet wird, lassen sich die Einstellungen nicht ändern.</translation>
    </message>
    <message>
        <source>The values shown are the factory ones.</source>
        <translation>Angezeigt werden die Werkseinstellungen.</translation>
    </message>
    <message>
        <source>A password is stored in the system keyring.</source>
        <translation>Im Schlüsselbund des Systems ist ein Passwort gespeichert.</translation>
    </message>
    <message>
        <source>No keyring could be reached: the password is kept for this run of the program only.</source>
        <translation>Kein Schlüsselbund erreichbar: Das Passwort bleibt nur bis zum Beenden des Programms erhalten.</translation>
    </message>
    <message>
        <source>The panel&apos;s factory password is used.</source>
        <translation>Das Werkspasswort der Zentrale wird verwendet.</translation>
    </message>
    <message>
        <source>The system keyring is locked: unlock it, or enter the password for this run.</source>
        <translation>Der Schlüsselbund des Systems ist gesperrt: Entsperren Sie ihn, oder geben Sie das Passwort für diese Programmsitzung ein.</translation>
    </message>
    <message>
        <source>Enter the user name (the factory name is %1).</source>
        <translation>Geben Sie den Benutzernamen ein (ab Werk: %1).</translation>
    </message>
    <message>
        <source>The user name and password cannot contain control characters.</source>
        <translation>Benutzername und Passwort dürfen keine Steuerzeichen enthalten.</translation>
    </message>
    <message>
        <source>Nothing was saved.</source>
        <translation>Es wurde nichts gespeichert.</translation>
    </message>
    <message>
        <source>Saved. The password could not be stored in a keyring and is kept for this run only.</source>
        <translation>Gespeichert. Das Passwort ließ sich in keinem Schlüsselbund ablegen und bleibt nur bis zum Beenden des Programms erhalten.</translation>
    </message>
    <message>
        <source>The settings are saved. The settings file could not be read, so it was replaced; what it held is kept as %1.</source>
        <translation>Die Einstellungen sind gespeichert. Die Einstellungsdatei ließ sich nicht lesen und wurde deshalb ersetzt; ihr bisheriger Inhalt bleibt als %1 erhalten.</translation>
    </message>
    <message>
        <source>&amp;Read the backup back after a restore</source>
        <translation>Nach dem Wiederherstellen &amp;zurücklesen</translation>
    </message>
    <message>
        <source>After the panel has confirmed the stored backup, it is fetched again and compared byte for byte with the file sent.</source>
        <translation>Nachdem die Zentrale die gespeicherte Sicherung bestätigt hat, wird sie noch einmal geholt und Byte für Byte mit der gesendeten Datei verglichen.</translation>
    </message>
</context>
<context>
    <name>CRestoreDlg</name>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Every command and reply of the last attempt</source>
        <translation>Alle Befehle und Antworten des letzten Versuchs</translation>
    </message>
    <message>
        <source>About Torlund and the panel settings (F1: About)</source>
        <translation>Über Torlund und die Einstellungen der Zentrale (F1: Über)</translation>
    </message>
    <message>
        <source>Panel &amp;Settings...</source>
        <translation>&amp;Einstellungen der Zentrale...</translation>
    </message>
    <message>
        <source>&amp;Wait for a Panel That Is Starting</source>
        <translation>Auf eine startende Zentrale &amp;warten</translation>
    </message>
    <message>
        <source>Where nothing answers at the panel&apos;s address yet (it restarts after its reset), Upload, Back Up Panel and Compare with Panel try again every few seconds for up to %1 minutes; a refused login is not waited on.</source>
        <translation>Solange unter der Adresse der Zentrale nichts antwortet (nach dem Zurücksetzen startet sie neu), versuchen Upload, „Sicherung der Zentrale holen“ und „Mit der Zentrale vergleichen“ es bis zu %1 Minuten lang alle paar Sekunden erneut; auf eine abgelehnte Anmeldung wird nicht gewartet.</translation>
    </message>
    <message>
        <source>Nothing was saved.</source>
        <translation>Es wurde nichts gespeichert.</translation>
    </message>
    <message>
        <source>&amp;Details...</source>
        <translation>&amp;Details...</translation>
    </message>
    <message>
        <source>A backup is being sent to the panel. Stop the transfer and close?

If you stop now, the panel will hold an incomplete backup.</source>
        <translation>Gerade wird eine Sicherung an die Zentrale gesendet. Übertragung abbrechen und schließen?

Wenn Sie jetzt abbrechen, enthält die Zentrale eine unvollständige Sicherung.</translation>
    </message>
    <message>
        <source>The name must end in .xml.</source>
        <translation>Der Dateiname muss auf .xml enden.</translation>
    </message>
    <message>
        <source>&amp;Menu</source>
        <translation>&amp;Menü</translation>
    </message>
    <message>
        <source>The backup file to send to the panel: type its path or pick it with Browse.</source>
        <translation>Die Sicherungsdatei, die an die Zentrale gesendet wird: Pfad eingeben oder mit Browse wählen.</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>Protokoll</translation>
    </message>
    <message>
        <source>What the last attempt did, line by line.</source>
        <translation>Was der letzte Versuch getan hat, Zeile für Zeile.</translation>
    </message>
    <message>
        <source>How far the transfer is and how long is left, or why the last attempt failed.</source>
        <translation>Wie weit die Übertragung ist und wie lange sie noch dauert, oder warum der letzte Versuch fehlschlug.</translation>
    </message>
    <message>
        <source>About Torlund, help on the reason beside the bar, the panel settings and the last attempt&apos;s details.</source>
        <translation>Über Torlund, Hilfe zum Grund neben dem Balken, die Einstellungen der Zentrale und die Einzelheiten des letzten Versuchs.</translation>
    </message>
    <message>
        <source>Transfer status</source>
        <translation>Stand der Übertragung</translation>
    </message>
    <message>
        <source>Transfer status: %1</source>
        <translation>Stand der Übertragung: %1</translation>
    </message>
    <message>
        <source>Transfer progress</source>
        <translation>Fortschritt der Übertragung</translation>
    </message>
    <message>
        <source>The share of the backup sent to the panel.</source>
        <translation>Der Anteil der Sicherung, der an die Zentrale gesendet ist.</translation>
    </message>
    <message>
        <source>&amp;Help...</source>
        <translation>&amp;Hilfe...</translation>
    </message>
    <message>
        <source>A backup is being sent to the panel. Stop the transfer?

If you stop now, the panel will hold an incomplete backup.</source>
        <translation>Gerade wird eine Sicherung an die Zentrale gesendet. Übertragung abbrechen?

Wenn Sie jetzt abbrechen, enthält die Zentrale eine unvollständige Sicherung.</translation>
    </message>
    <message>
        <source>&amp;Back Up Panel...</source>
        <translation>&amp;Sicherung der Zentrale holen...</translation>
    </message>
    <message>
        <source>&amp;Compare with Panel...</source>
        <translation>Mit der Zentrale &amp;vergleichen...</translation>
    </message>
    <message>
        <source>The panel holds a KR-730 backup and a KN-730 backup. Which is to be saved?</source>
        <translation>Die Zentrale enthält eine Sicherung für die KR-730 und eine für die KN-730. Welche soll gespeichert werden?</translation>
    </message>
    <message>
        <source>Save the Panel&apos;s Backup</source>
        <translation>Sicherung der Zentrale speichern</translation>
    </message>
    <message>
        <source>Panel backups (*.XML *.xml)</source>
        <translation>Sicherungen der Zentrale (*.XML *.xml)</translation>
    </message>
    <message>
        <source>The whole backup was sent; the panel has not confirmed it yet. Stop waiting and close?

If you stop now, the panel may hold the whole backup, but unconfirmed: upload it again.</source>
        <translation>Die ganze Sicherung ist gesendet; die Zentrale hat sie noch nicht bestätigt. Warten abbrechen und schließen?

Wenn Sie jetzt abbrechen, enthält die Zentrale die Sicherung vielleicht ganz, aber unbestätigt: senden Sie sie dann erneut.</translation>
    </message>
    <message>
        <source>The whole backup was sent; the panel has not confirmed it yet. Stop waiting?

If you stop now, the panel may hold the whole backup, but unconfirmed: upload it again.</source>
        <translation>Die ganze Sicherung ist gesendet; die Zentrale hat sie noch nicht bestätigt. Warten abbrechen?

Wenn Sie jetzt abbrechen, enthält die Zentrale die Sicherung vielleicht ganz, aber unbestätigt: senden Sie sie dann erneut.</translation>
    </message>
    <message>
        <source>The panel has confirmed the whole backup; what it holds is being checked. Stop the check and close?

If you stop now, the panel keeps the backup it confirmed, but its size and content go unchecked.</source>
        <translation>Die Zentrale hat die ganze Sicherung bestätigt; was sie enthält, wird geprüft. Prüfung abbrechen und schließen?

Wenn Sie jetzt abbrechen, behält die Zentrale die bestätigte Sicherung, aber ihre Größe und ihr Inhalt bleiben ungeprüft.</translation>
    </message>
    <message>
        <source>The panel has confirmed the whole backup; what it holds is being checked. Stop the check?

If you stop now, the panel keeps the backup it confirmed, but its size and content go unchecked.</source>
        <translation>Die Zentrale hat die ganze Sicherung bestätigt; was sie enthält, wird geprüft. Prüfung abbrechen?

Wenn Sie jetzt abbrechen, behält die Zentrale die bestätigte Sicherung, aber ihre Größe und ihr Inhalt bleiben ungeprüft.</translation>
    </message>
    <message>
        <source>The comparison was stopped by the user.</source>
        <translation>Der Vergleich wurde vom Benutzer abgebrochen.</translation>
    </message>
    <message>
        <source>The backup was stopped by the user.</source>
        <translation>Die Sicherung wurde vom Benutzer abgebrochen.</translation>
    </message>
    <message>
        <source>The upload was stopped by the user.</source>
        <translation>Der Upload wurde vom Benutzer abgebrochen.</translation>
    </message>
</context>
<context>
    <name>CSessionDetailsDlg</name>
    <message>
        <source>Session with the Panel</source>
        <translation>Sitzung mit der Zentrale</translation>
    </message>
    <message>
        <source>The last attempt did not reach the panel.</source>
        <translation>Der letzte Versuch hat die Zentrale nicht erreicht.</translation>
    </message>
    <message>
        <source>Co&amp;py</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>S&amp;chließen</translation>
    </message>
    <message>
        <source>Session with the panel</source>
        <translation>Sitzung mit der Zentrale</translation>
    </message>
    <message>
        <source>Every command sent to the panel and every reply, each with the seconds since the session began; the password is masked.</source>
        <translation>Jeder an die Zentrale gesendete Befehl und jede Antwort, jeweils mit den Sekunden seit Beginn der Sitzung; das Passwort ist verdeckt.</translation>
    </message>
    <message>
        <source>&amp;Save...</source>
        <translation>&amp;Speichern...</translation>
    </message>
    <message>
        <source>Save the Session</source>
        <translation>Sitzung speichern</translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation>Textdateien (*.txt)</translation>
    </message>
    <message>
        <source>The session could not be saved to %1: %2</source>
        <translation>Die Sitzung konnte nicht unter %1 gespeichert werden: %2</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Torlund: %1 (see &apos;Torlund --help&apos;)</source>
        <translation>Torlund: %1 (siehe „Torlund --help“)</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; needs a value</source>
        <translation>Option „%1“ erfordert einen Wert</translation>
    </message>
    <message>
        <source>Displays this help and exits.</source>
        <translation>Zeigt diese Hilfe an und beendet das Programm.</translation>
    </message>
    <message>
        <source>Displays the version and exits.</source>
        <translation>Zeigt die Version an und beendet das Programm.</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>unbekannte Option „%1“</translation>
    </message>
    <message>
        <source>Qt&apos;s own options (-platform, -style, -display and the like) are accepted too;
see Torlund(1).</source>
        <translation>Die Optionen von Qt selbst (-platform, -style, -display und ähnliche) werden ebenfalls angenommen;
siehe Torlund(1).</translation>
    </message>
    <message>
        <source>Torlund: no display to open a window on (%1); over SSH use torlund-cli</source>
        <translation>Torlund: kein Bildschirm, auf dem sich ein Fenster öffnen ließe (%1); über SSH torlund-cli verwenden</translation>
    </message>
    <message>
        <source>Sends a KR-730 or KN-730 panel&apos;s XML backup file back to the panel over FTP.
It opens its window, with FILE in the path box when one is given; nothing is sent
before Upload. The panel&apos;s address, user name and password are set under
Menu &gt; Panel Settings.</source>
        <translation>Sendet die XML-Sicherungsdatei einer KR-730- oder KN-730-Zentrale per FTP an die Zentrale zurück.
Das Programm öffnet sein Fenster, mit FILE im Pfadfeld, wenn eine Datei angegeben ist; gesendet
wird erst nach Upload. Adresse, Benutzername und Passwort der Zentrale werden unter
Menü &gt; Einstellungen der Zentrale festgelegt.</translation>
    </message>
    <message>
        <source>The backup file to put in the path box, as Browse does.</source>
        <translation>Die Sicherungsdatei, die ins Pfadfeld kommt, wie mit Browse gewählt.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a file of this computer: give a file&apos;s path or a file:// URL</source>
        <translation>„%1“ ist keine Datei dieses Computers: Geben Sie den Pfad einer Datei oder eine file://-URL an</translation>
    </message>
    <message>
        <source>one backup file at most: &apos;%1&apos; is one too many</source>
        <translation>höchstens eine Sicherungsdatei: „%1“ ist eine zu viel</translation>
    </message>
    <message>
        <source>DISPLAY and WAYLAND_DISPLAY are unset</source>
        <translation>DISPLAY und WAYLAND_DISPLAY sind nicht gesetzt</translation>
    </message>
</context>
<context>
    <name>Progress</name>
    <message>
        <source>Connecting to %1...</source>
        <translation>Verbindung zu %1 wird hergestellt...</translation>
    </message>
    <message>
        <source>Logging in to the panel at %1...</source>
        <translation>Anmeldung an der Zentrale unter %1...</translation>
    </message>
    <message>
        <source>Waiting for the panel at %1 to answer: it may still be starting after its reset. %2 of %3</source>
        <translation>Warten auf Antwort der Zentrale unter %1: Sie startet nach dem Zurücksetzen vielleicht noch. %2 von %3</translation>
    </message>
    <message>
        <source>Listing the panel&apos;s files...</source>
        <translation>Die Dateien der Zentrale werden aufgelistet...</translation>
    </message>
    <message>
        <source>Opening %1 on the panel...</source>
        <translation>%1 wird auf der Zentrale geöffnet...</translation>
    </message>
    <message>
        <source>%1 of %2 bytes sent, about %3 left</source>
        <translation>%1 von %2 Bytes gesendet, noch etwa %3</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 min %2 s</source>
        <translation>%1 min %2 s</translation>
    </message>
    <message>
        <source>%1 h %2 min</source>
        <translation>%1 h %2 min</translation>
    </message>
    <message>
        <source>Stopping the transfer...</source>
        <translation>Die Übertragung wird angehalten...</translation>
    </message>
    <message>
        <source>Waiting for the panel to confirm the backup...</source>
        <translation>Warten, bis die Zentrale die Sicherung bestätigt...</translation>
    </message>
    <message>
        <source>Reading the backup back from the panel to compare it...</source>
        <translation>Die Sicherung wird zum Vergleich von der Zentrale zurückgelesen...</translation>
    </message>
    <message>
        <source>Saving the backup...</source>
        <translation>Die Sicherung wird gespeichert...</translation>
    </message>
    <message>
        <source>%1 of %2 bytes of the backup received</source>
        <translation>%1 von %2 Bytes der Sicherung empfangen</translation>
    </message>
    <message>
        <source>%1 bytes of the backup received</source>
        <translation>%1 Bytes der Sicherung empfangen</translation>
    </message>
    <message>
        <source>Stopping the check; the panel has confirmed the whole backup...</source>
        <translation>Die Prüfung wird angehalten; die Zentrale hat die ganze Sicherung bestätigt...</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>Wird angehalten...</translation>
    </message>
    <message>
        <source>The panel has confirmed the backup; asking the size it holds...</source>
        <translation>Die Zentrale hat die Sicherung bestätigt; die Größe, die sie enthält, wird erfragt...</translation>
    </message>
</context>
<context>
    <name>QCommandLineParser</name>
    <message>
        <source>Options:</source>
        <translation>Optionen:</translation>
    </message>
    <message>
        <source>Arguments:</source>
        <translation>Argumente:</translation>
    </message>
</context>
<context>
    <name>Reason</name>
    <message>
        <source>Login failed</source>
        <translation>Anmeldung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Listing failed</source>
        <translation>Auflisten fehlgeschlagen</translation>
    </message>
    <message>
        <source>Opening the remote file failed</source>
        <translation>Öffnen der Datei auf der Zentrale fehlgeschlagen</translation>
    </message>
    <message>
        <source>Writing to the panel failed</source>
        <translation>Schreiben auf die Zentrale fehlgeschlagen</translation>
    </message>
    <message>
        <source>The panel did not confirm the backup</source>
        <translation>Die Zentrale hat die Sicherung nicht bestätigt</translation>
    </message>
    <message>
        <source>Reading the file from the panel failed</source>
        <translation>Lesen der Datei von der Zentrale fehlgeschlagen</translation>
    </message>
    <message>
        <source>Asking the panel the size of the file failed</source>
        <translation>Die Frage nach der Größe der Datei auf der Zentrale schlug fehl</translation>
    </message>
    <message>
        <source>%1: %2%3.</source>
        <translation>%1: %2%3.</translation>
    </message>
    <message>
        <source> (panel reply %1)</source>
        <translation> (Antwort der Zentrale %1)</translation>
    </message>
    <message>
        <source> (panel reply %1, a code without text)</source>
        <translation> (Antwort der Zentrale %1, ein Code ohne Text)</translation>
    </message>
    <message>
        <source>the panel refused the user name or password</source>
        <translation>die Zentrale hat Benutzername oder Passwort abgelehnt</translation>
    </message>
    <message>
        <source>Login refused. Check user and password.</source>
        <translation>Name oder Passwort abgelehnt. Bitte prüfen.</translation>
    </message>
    <message>
        <source>nothing listens at %1 port %2: the connection was refused (check the address and port in Panel Settings, and that the panel&apos;s FTP service is on)</source>
        <translation>unter %1 Port %2 antwortet nichts: die Verbindung wurde abgewiesen (prüfen Sie Adresse und Port in den Einstellungen der Zentrale und ob der FTP-Dienst der Zentrale läuft)</translation>
    </message>
    <message>
        <source>%1:%2 refuses. Check the address.</source>
        <translation>%1:%2 weist ab. Adresse prüfen.</translation>
    </message>
    <message>
        <source>the panel could not be reached at %1 port %2: the connection failed (check the address in Panel Settings, the cable, and that the panel is on and on this computer&apos;s network)</source>
        <translation>die Zentrale war unter %1 Port %2 nicht erreichbar: die Verbindung schlug fehl (prüfen Sie die Adresse in den Einstellungen der Zentrale, das Kabel und ob die Zentrale eingeschaltet und im Netz dieses Computers ist)</translation>
    </message>
    <message>
        <source>%1:%2 is out of reach. Check the cable.</source>
        <translation>%1:%2 ist nicht erreichbar. Kabel prüfen.</translation>
    </message>
    <message>
        <source>the panel could not be reached at %1 port %2: there is no route to it (a panel that is off, or a firewall that rejects) (check the address in Panel Settings, the cable, and that the panel is on and on this computer&apos;s network)</source>
        <translation>die Zentrale war unter %1 Port %2 nicht erreichbar: es gibt keinen Weg dorthin (eine ausgeschaltete Zentrale oder eine Firewall, die abweist) (prüfen Sie die Adresse in den Einstellungen der Zentrale, das Kabel und ob die Zentrale eingeschaltet und im Netz dieses Computers ist)</translation>
    </message>
    <message>
        <source>%1:%2: no route. Is the panel on?</source>
        <translation>%1:%2: kein Weg. Zentrale an?</translation>
    </message>
    <message>
        <source>the panel could not be reached at %1 port %2: this computer has no network that leads to it (check the address in Panel Settings, the cable, and that the panel is on and on this computer&apos;s network)</source>
        <translation>die Zentrale war unter %1 Port %2 nicht erreichbar: dieser Computer hat kein Netz, das dorthin führt (prüfen Sie die Adresse in den Einstellungen der Zentrale, das Kabel und ob die Zentrale eingeschaltet und im Netz dieses Computers ist)</translation>
    </message>
    <message>
        <source>%1:%2 not on any network. Check cable.</source>
        <translation>%1:%2: kein Netz dorthin. Kabel prüfen.</translation>
    </message>
    <message>
        <source>the panel could not be reached at %1 port %2: a firewall on this computer refused the connection (check the address in Panel Settings, the cable, and that the panel is on and on this computer&apos;s network)</source>
        <translation>die Zentrale war unter %1 Port %2 nicht erreichbar: eine Firewall auf diesem Computer hat die Verbindung abgewiesen (prüfen Sie die Adresse in den Einstellungen der Zentrale, das Kabel und ob die Zentrale eingeschaltet und im Netz dieses Computers ist)</translation>
    </message>
    <message>
        <source>A firewall here blocks %1:%2.</source>
        <translation>Eine Firewall hier sperrt %1:%2.</translation>
    </message>
    <message>
        <source>the panel could not be reached at %1 port %2: nothing took the connection within %3 s (check the address in Panel Settings, the cable, and that the panel is on and on this computer&apos;s network)</source>
        <translation>die Zentrale war unter %1 Port %2 nicht erreichbar: innerhalb von %3 s nahm nichts die Verbindung an (prüfen Sie die Adresse in den Einstellungen der Zentrale, das Kabel und ob die Zentrale eingeschaltet und im Netz dieses Computers ist)</translation>
    </message>
    <message>
        <source>%1:%2 does not answer. Check the cable.</source>
        <translation>%1:%2 antwortet nicht. Kabel prüfen.</translation>
    </message>
    <message>
        <source>the address %1 port %2 cannot be resolved</source>
        <translation>die Adresse %1 Port %2 lässt sich nicht auflösen</translation>
    </message>
    <message>
        <source>Unknown address %1. Check it.</source>
        <translation>%1 ist unbekannt. Bitte prüfen.</translation>
    </message>
    <message>
        <source>the panel could not connect back to this computer; a firewall here may block it (the panel needs active-mode FTP)</source>
        <translation>die Zentrale konnte sich nicht zurück zu diesem Computer verbinden; eine Firewall hier sperrt das vielleicht (die Zentrale braucht aktives FTP)</translation>
    </message>
    <message>
        <source>The panel cannot connect back: firewall?</source>
        <translation>Zentrale kann nicht zurückverbinden: Firewall?</translation>
    </message>
    <message>
        <source>the panel is busy or allows no more sessions</source>
        <translation>die Zentrale ist belegt oder lässt keine weitere Sitzung zu</translation>
    </message>
    <message>
        <source>The panel is busy. Try again later.</source>
        <translation>Die Zentrale ist belegt. Später erneut.</translation>
    </message>
    <message>
        <source>the panel ended the session (its FTP service may be shutting down or restarting)</source>
        <translation>die Zentrale hat die Sitzung beendet (ihr FTP-Dienst fährt vielleicht herunter oder startet neu)</translation>
    </message>
    <message>
        <source>The panel ended the session. Try again.</source>
        <translation>Die Zentrale beendete die Sitzung. Erneut.</translation>
    </message>
    <message>
        <source>the panel broke the transfer off</source>
        <translation>die Zentrale hat die Übertragung abgebrochen</translation>
    </message>
    <message>
        <source>The panel broke off. Upload again.</source>
        <translation>Die Zentrale brach ab. Erneut senden.</translation>
    </message>
    <message>
        <source>the panel could not write the backup; its storage may be full</source>
        <translation>die Zentrale konnte die Sicherung nicht schreiben; ihr Speicher ist vielleicht voll</translation>
    </message>
    <message>
        <source>The panel could not write it. Full?</source>
        <translation>Zentrale konnte nicht schreiben. Voll?</translation>
    </message>
    <message>
        <source>the panel has no room for the backup</source>
        <translation>die Zentrale hat keinen Platz für die Sicherung</translation>
    </message>
    <message>
        <source>The panel has no room for the backup.</source>
        <translation>Kein Platz auf der Zentrale.</translation>
    </message>
    <message>
        <source>the panel refused the data</source>
        <translation>die Zentrale hat die Daten abgelehnt</translation>
    </message>
    <message>
        <source>The panel refused the data.</source>
        <translation>Die Zentrale lehnte die Daten ab.</translation>
    </message>
    <message>
        <source>the panel refused the transfer</source>
        <translation>die Zentrale hat die Übertragung abgelehnt</translation>
    </message>
    <message>
        <source>The panel refused the transfer.</source>
        <translation>Die Zentrale lehnte die Übertragung ab.</translation>
    </message>
    <message>
        <source>the panel did not answer in time</source>
        <translation>die Zentrale hat nicht rechtzeitig geantwortet</translation>
    </message>
    <message>
        <source>The panel did not answer in time.</source>
        <translation>Die Zentrale antwortete nicht rechtzeitig.</translation>
    </message>
    <message>
        <source>the panel gave an unexpected answer</source>
        <translation>die Zentrale gab eine unerwartete Antwort</translation>
    </message>
    <message>
        <source>The panel gave an unexpected answer.</source>
        <translation>Unerwartete Antwort der Zentrale.</translation>
    </message>
    <message>
        <source>the panel refused to store the file</source>
        <translation>die Zentrale hat das Speichern der Datei abgelehnt</translation>
    </message>
    <message>
        <source>The panel refused to store the file.</source>
        <translation>Die Zentrale lehnte das Speichern ab.</translation>
    </message>
    <message>
        <source>the panel reported the store as incomplete</source>
        <translation>die Zentrale meldete die Speicherung als unvollständig</translation>
    </message>
    <message>
        <source>The store is incomplete. Upload again.</source>
        <translation>Unvollständig gespeichert. Erneut senden.</translation>
    </message>
    <message>
        <source>the panel refused the data port</source>
        <translation>die Zentrale hat den Datenport abgelehnt</translation>
    </message>
    <message>
        <source>The panel refused the data port.</source>
        <translation>Die Zentrale lehnte den Datenport ab.</translation>
    </message>
    <message>
        <source>the panel refused the request</source>
        <translation>die Zentrale hat die Anfrage abgelehnt</translation>
    </message>
    <message>
        <source>The panel refused the request.</source>
        <translation>Die Zentrale lehnte die Anfrage ab.</translation>
    </message>
    <message>
        <source>the panel refused the transfer type</source>
        <translation>die Zentrale hat die Übertragungsart abgelehnt</translation>
    </message>
    <message>
        <source>The panel refused the transfer type.</source>
        <translation>Die Zentrale lehnte die Übertragungsart ab.</translation>
    </message>
    <message>
        <source>the connection to the panel was lost</source>
        <translation>die Verbindung zur Zentrale ging verloren</translation>
    </message>
    <message>
        <source>The connection was lost. Try again.</source>
        <translation>Verbindung verloren. Erneut versuchen.</translation>
    </message>
    <message>
        <source>a computer other than the panel connected to the data port</source>
        <translation>ein anderer Computer als die Zentrale hat sich mit dem Datenport verbunden</translation>
    </message>
    <message>
        <source>Another computer took the data port.</source>
        <translation>Ein anderer Computer nahm den Datenport.</translation>
    </message>
    <message>
        <source>the transfer was broken off</source>
        <translation>die Übertragung wurde abgebrochen</translation>
    </message>
    <message>
        <source>The transfer was broken off.</source>
        <translation>Die Übertragung wurde abgebrochen.</translation>
    </message>
    <message>
        <source>the panel&apos;s reply was too long: more than %1 bytes (%2 KiB, the most this computer&apos;s FTP library reads of the replies to one command), which no panel sends</source>
        <translation>die Antwort der Zentrale war zu lang: mehr als %1 Bytes (%2 KiB, das Höchste, was die FTP-Bibliothek dieses Computers von den Antworten auf einen Befehl liest), was keine Zentrale sendet</translation>
    </message>
    <message>
        <source>The panel&apos;s reply was too long.</source>
        <translation>Die Antwort der Zentrale war zu lang.</translation>
    </message>
    <message>
        <source>the panel refused EPRT (panel reply %1), which a connection over IPv6 needs for its data connection: set the panel&apos;s IPv4 address in Panel Settings</source>
        <translation>die Zentrale hat EPRT abgelehnt (Antwort der Zentrale %1), das eine Verbindung über IPv6 für ihre Datenverbindung braucht: Tragen Sie die IPv4-Adresse der Zentrale in den Einstellungen der Zentrale ein</translation>
    </message>
    <message>
        <source>No IPv6 data port. Set an IPv4 address.</source>
        <translation>Kein IPv6-Datenport. IPv4-Adresse eintragen.</translation>
    </message>
    <message>
        <source>The system keyring is locked, so the panel&apos;s factory password was tried: unlock the keyring, or enter the password for this run in Panel Settings.</source>
        <translation>Der Schlüsselbund des Systems ist gesperrt, deshalb wurde das Werkspasswort der Zentrale versucht: Entsperren Sie den Schlüsselbund, oder geben Sie das Passwort für diese Programmsitzung in den Einstellungen der Zentrale ein.</translation>
    </message>
    <message>
        <source>If the panel has just been reset, it may still be starting: choose to wait for it (Wait for a Panel That Is Starting in the menu; torlund-cli --wait), then try again.</source>
        <translation>Wurde die Zentrale gerade zurückgesetzt, startet sie vielleicht noch: Lassen Sie auf sie warten (im Menü „Auf eine startende Zentrale warten“; torlund-cli --wait) und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>Nothing answered in %1 of waiting (%2 tries).</source>
        <translation>In %1 Wartezeit hat nichts geantwortet (%2 Versuche).</translation>
    </message>
    <message>
        <source>The panel lists no *.XML file.</source>
        <translation>Die Zentrale listet keine *.XML-Datei.</translation>
    </message>
    <message>
        <source>The panel lists %1 and no %2: it is a %3 panel, and %4 is a %5 backup. Nothing was sent.</source>
        <translation>Die Zentrale listet %1 und keine %2: Sie ist eine %3-Zentrale, und %4 ist eine Sicherung für die %5. Es wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>A %3 panel; this is a %5 backup.</source>
        <translation>Eine %3-Zentrale; dies sichert eine %5.</translation>
    </message>
    <message>
        <source>The panel&apos;s %1 is a directory, not a file. It cannot take the backup under that name. Nothing was sent.</source>
        <translation>%1 ist auf der Zentrale ein Verzeichnis, keine Datei. Unter diesem Namen kann sie die Sicherung nicht aufnehmen. Es wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>%1 is a directory on the panel.</source>
        <translation>%1 ist dort ein Verzeichnis.</translation>
    </message>
    <message>
        <source>Upload failed:</source>
        <translation>Upload fehlgeschlagen:</translation>
    </message>
    <message>
        <source>Nothing was written to the panel.</source>
        <translation>Auf die Zentrale wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>Comparison failed:</source>
        <translation>Vergleich fehlgeschlagen:</translation>
    </message>
    <message>
        <source>Nothing was saved.</source>
        <translation>Es wurde nichts gespeichert.</translation>
    </message>
    <message>
        <source>Backup failed:</source>
        <translation>Sicherung fehlgeschlagen:</translation>
    </message>
    <message>
        <source>Nothing was stored on the panel, which is as it was.</source>
        <translation>Auf der Zentrale wurde nichts gespeichert; sie ist, wie sie war.</translation>
    </message>
    <message>
        <source>The panel confirmed and holds exactly this backup: %1 bytes read back and compared.</source>
        <translation>Die Zentrale hat die Sicherung bestätigt und enthält genau sie: %1 Bytes zurückgelesen und verglichen.</translation>
    </message>
    <message>
        <source>Restored: the panel holds exactly this backup (%1 bytes).</source>
        <translation>Wiederhergestellt: Die Zentrale enthält genau diese Sicherung (%1 Bytes).</translation>
    </message>
    <message>
        <source>The panel confirmed and holds all %1 bytes.</source>
        <translation>Die Zentrale hat alle %1 Bytes bestätigt und enthält sie.</translation>
    </message>
    <message>
        <source>Restored: the panel holds all %1 bytes.</source>
        <translation>Wiederhergestellt: Die Zentrale enthält alle %1 Bytes.</translation>
    </message>
    <message>
        <source>Another Torlund is sending a backup to the panel at %1: wait until it has finished, then upload again.</source>
        <translation>Ein anderes Torlund sendet gerade eine Sicherung an die Zentrale unter %1: Warten Sie, bis es fertig ist, und senden Sie dann erneut.</translation>
    </message>
    <message>
        <source>Another Torlund has %1. Wait.</source>
        <translation>Ein anderes Torlund hat %1. Warten.</translation>
    </message>
    <message>
        <source>Another Torlund is using the panel at %1: wait until it has finished, then back up again.</source>
        <translation>Ein anderes Torlund arbeitet gerade mit der Zentrale unter %1: Warten Sie, bis es fertig ist, und holen Sie die Sicherung dann erneut.</translation>
    </message>
    <message>
        <source>Another Torlund is using the panel at %1: wait until it has finished, then compare again.</source>
        <translation>Ein anderes Torlund arbeitet gerade mit der Zentrale unter %1: Warten Sie, bis es fertig ist, und vergleichen Sie dann erneut.</translation>
    </message>
    <message>
        <source>the panel&apos;s FTP service failed at the login instead of answering it: a fault of its own, not a refused user name or password</source>
        <translation>der FTP-Dienst der Zentrale ist bei der Anmeldung gescheitert, statt sie zu beantworten: ein Fehler des Dienstes selbst, kein abgelehnter Benutzername und kein abgelehntes Passwort</translation>
    </message>
    <message>
        <source>The panel&apos;s FTP service failed. Restart the panel.</source>
        <translation>FTP-Dienst gescheitert. Zentrale neu starten.</translation>
    </message>
    <message>
        <source>the panel could not connect back to this computer in time: it announced the data (a 1xx reply), but its data connection had not come when this computer&apos;s FTP library stopped waiting for it, so nothing was received; try again</source>
        <translation>die Zentrale konnte sich nicht rechtzeitig zurück zu diesem Computer verbinden: Sie kündigte die Daten an (eine 1xx-Antwort), aber ihre Datenverbindung war nicht da, als die FTP-Bibliothek dieses Computers aufhörte, auf sie zu warten, daher wurde nichts empfangen; versuchen Sie es erneut</translation>
    </message>
    <message>
        <source>The panel did not connect back in time. Try again.</source>
        <translation>Zentrale verband nicht rechtzeitig zurück. Erneut.</translation>
    </message>
    <message>
        <source>the file is longer than %1 MiB, which no panel&apos;s backup is</source>
        <translation>die Datei ist länger als %1 MiB, was keine Sicherung einer Zentrale ist</translation>
    </message>
    <message>
        <source>The panel&apos;s file is too long for a backup.</source>
        <translation>Die Datei der Zentrale ist zu lang für eine Sicherung.</translation>
    </message>
    <message>
        <source>the panel did not send the whole file within %1 s</source>
        <translation>die Zentrale hat die Datei nicht innerhalb von %1 s ganz gesendet</translation>
    </message>
    <message>
        <source>The panel sent too slowly. Try again.</source>
        <translation>Zu langsam gesendet. Erneut versuchen.</translation>
    </message>
    <message>
        <source>the panel did not confirm the file it sent (panel reply %1)</source>
        <translation>die Zentrale hat die gesendete Datei nicht bestätigt (Antwort der Zentrale %1)</translation>
    </message>
    <message>
        <source>The panel did not confirm its file. Try again.</source>
        <translation>Die Zentrale bestätigte ihre Datei nicht. Erneut.</translation>
    </message>
    <message>
        <source>the panel has taken no data for %1 s</source>
        <translation>die Zentrale hat seit %1 s keine Daten angenommen</translation>
    </message>
    <message>
        <source>its final reply is neither 226 nor 250 (panel reply %1)</source>
        <translation>ihre letzte Antwort ist weder 226 noch 250 (Antwort der Zentrale %1)</translation>
    </message>
    <message>
        <source>The panel did not confirm the backup. Upload again.</source>
        <translation>Sicherung nicht bestätigt. Erneut senden.</translation>
    </message>
    <message>
        <source>the panel did not end its listing within %1 s</source>
        <translation>die Zentrale hat ihre Auflistung nicht innerhalb von %1 s beendet</translation>
    </message>
    <message>
        <source>The panel&apos;s listing did not end. Try again.</source>
        <translation>Die Auflistung endete nicht. Erneut versuchen.</translation>
    </message>
    <message>
        <source>the panel sent a listing of more than %1 MiB, which no panel has</source>
        <translation>die Zentrale sandte eine Auflistung von mehr als %1 MiB, was keine Zentrale hat</translation>
    </message>
    <message>
        <source>The listing is too long: is this a panel?</source>
        <translation>Auflistung zu lang: Ist das eine Zentrale?</translation>
    </message>
    <message>
        <source>the panel&apos;s final reply is neither 226 nor 250 (panel reply %1)</source>
        <translation>die letzte Antwort der Zentrale ist weder 226 noch 250 (Antwort der Zentrale %1)</translation>
    </message>
    <message>
        <source>The panel did not confirm its listing. Try again.</source>
        <translation>Auflistung nicht bestätigt. Erneut versuchen.</translation>
    </message>
    <message>
        <source>the session with the panel has ended</source>
        <translation>die Sitzung mit der Zentrale ist beendet</translation>
    </message>
    <message>
        <source>The session with the panel ended. Try again.</source>
        <translation>Die Sitzung ist beendet. Erneut versuchen.</translation>
    </message>
    <message>
        <source>Asking the panel the size of %1 failed: the session with the panel has ended or is busy.</source>
        <translation>Die Frage nach der Größe von %1 schlug fehl: Die Sitzung mit der Zentrale ist beendet oder belegt.</translation>
    </message>
    <message>
        <source>The login was broken off.</source>
        <translation>Die Anmeldung wurde abgebrochen.</translation>
    </message>
    <message>
        <source>Passive mode is not supported: the panel opens no data port.</source>
        <translation>Der passive Modus wird nicht unterstützt: Die Zentrale öffnet keinen Datenport.</translation>
    </message>
    <message>
        <source>Passive mode is not supported.</source>
        <translation>Passiver Modus wird nicht unterstützt.</translation>
    </message>
    <message>
        <source>Refused to connect to %1: TORLUND_LOOPBACK_ONLY=1 allows only loopback addresses.</source>
        <translation>Verbindung zu %1 verweigert: TORLUND_LOOPBACK_ONLY=1 erlaubt nur Loopback-Adressen.</translation>
    </message>
    <message>
        <source>TORLUND_LOOPBACK_ONLY=1 refuses %1.</source>
        <translation>TORLUND_LOOPBACK_ONLY=1 verweigert %1.</translation>
    </message>
    <message>
        <source>The user name or password contains a control character.</source>
        <translation>Benutzername oder Passwort enthält ein Steuerzeichen.</translation>
    </message>
    <message>
        <source>A control character in user or password.</source>
        <translation>Steuerzeichen in Name oder Passwort.</translation>
    </message>
    <message>
        <source>Not enough memory to connect to the panel.</source>
        <translation>Nicht genug Speicher, um sich mit der Zentrale zu verbinden.</translation>
    </message>
    <message>
        <source>Not enough memory to open the remote file.</source>
        <translation>Nicht genug Speicher, um die Datei auf der Zentrale zu öffnen.</translation>
    </message>
    <message>
        <source>%1 is not a valid panel address.</source>
        <translation>%1 ist keine gültige Adresse einer Zentrale.</translation>
    </message>
    <message>
        <source>Not a valid address. Check Panel Settings.</source>
        <translation>Keine gültige Adresse. Einstellungen prüfen.</translation>
    </message>
    <message>
        <source>%1 is not a valid remote file name.</source>
        <translation>%1 ist kein gültiger Dateiname auf der Zentrale.</translation>
    </message>
    <message>
        <source>Not a valid file name on the panel.</source>
        <translation>Kein gültiger Dateiname auf der Zentrale.</translation>
    </message>
    <message>
        <source>A remote file opens for reading or for writing, not both.</source>
        <translation>Eine Datei auf der Zentrale öffnet sich zum Lesen oder zum Schreiben, nicht für beides.</translation>
    </message>
    <message>
        <source>A fault of the program. See Details.</source>
        <translation>Ein Fehler des Programms. Siehe Details.</translation>
    </message>
    <message>
        <source>A file is already open on this connection.</source>
        <translation>Auf dieser Verbindung ist schon eine Datei geöffnet.</translation>
    </message>
    <message>
        <source>The remote file is open for writing, not for reading.</source>
        <translation>Die Datei auf der Zentrale ist zum Schreiben geöffnet, nicht zum Lesen.</translation>
    </message>
    <message>
        <source>Cannot start the FTP client: it has no handles to give.</source>
        <translation>Der FTP-Client kann nicht starten: Er hat keine Handles zu vergeben.</translation>
    </message>
    <message>
        <source>The FTP client cannot start. See Details.</source>
        <translation>Der FTP-Client startet nicht. Siehe Details.</translation>
    </message>
    <message>
        <source>Cannot start a request on the FTP client.</source>
        <translation>Der FTP-Client kann keine Anfrage starten.</translation>
    </message>
    <message>
        <source>The settings file %1 cannot be read (no permission, a full or read-only disk, or not a file).</source>
        <translation>Die Einstellungsdatei %1 kann nicht gelesen werden (keine Berechtigung, ein volles oder schreibgeschütztes Laufwerk, oder keine Datei).</translation>
    </message>
    <message>
        <source>The settings file %1 cannot be read: its format is broken.</source>
        <translation>Die Einstellungsdatei %1 kann nicht gelesen werden: Ihr Format ist beschädigt.</translation>
    </message>
    <message>
        <source>The settings file is broken. Save Panel Settings anew.</source>
        <translation>Einstellungsdatei kaputt. Neu speichern.</translation>
    </message>
    <message>
        <source>The settings file %1 cannot be written (no permission, a full or read-only disk, or not a file).</source>
        <translation>Die Einstellungsdatei %1 kann nicht geschrieben werden (keine Berechtigung, ein volles oder schreibgeschütztes Laufwerk, oder keine Datei).</translation>
    </message>
    <message>
        <source>The settings file cannot be written. See Details.</source>
        <translation>Einstellungsdatei nicht schreibbar. Siehe Details.</translation>
    </message>
    <message>
        <source>The settings file %1 cannot be written: %2.</source>
        <translation>Die Einstellungsdatei %1 kann nicht geschrieben werden: %2.</translation>
    </message>
    <message>
        <source>The settings file %1 cannot be read: its format is broken, and it cannot be set aside as %2.</source>
        <translation>Die Einstellungsdatei %1 kann nicht gelesen werden: Ihr Format ist beschädigt, und sie kann nicht als %2 beiseitegelegt werden.</translation>
    </message>
    <message>
        <source>The broken settings file cannot be set aside.</source>
        <translation>Beschädigte Einstellungen nicht verschiebbar.</translation>
    </message>
    <message>
        <source>The settings file %1 cannot be read, and it cannot be set aside as %2.</source>
        <translation>Die Einstellungsdatei %1 kann nicht gelesen werden, und sie kann nicht als %2 beiseitegelegt werden.</translation>
    </message>
    <message>
        <source>The settings file cannot be set aside.</source>
        <translation>Die Einstellungsdatei kann nicht beiseite.</translation>
    </message>
    <message>
        <source>The panel address holds a control character (U+%1 at character %2), which no panel takes.</source>
        <translation>Die Adresse der Zentrale enthält ein Steuerzeichen (U+%1 an Zeichen %2), das keine Zentrale annimmt.</translation>
    </message>
    <message>
        <source>A control character in the address. Set it anew.</source>
        <translation>Steuerzeichen in der Adresse. Neu eintragen.</translation>
    </message>
    <message>
        <source>The user name holds a control character (U+%1 at character %2), which no panel takes.</source>
        <translation>Der Benutzername enthält ein Steuerzeichen (U+%1 an Zeichen %2), das keine Zentrale annimmt.</translation>
    </message>
    <message>
        <source>A control character in the user name. Set it anew.</source>
        <translation>Steuerzeichen im Namen. Neu eintragen.</translation>
    </message>
    <message>
        <source>The panel address is %1 characters long; a panel takes at most %2.</source>
        <translation>Die Adresse der Zentrale ist %1 Zeichen lang; eine Zentrale nimmt höchstens %2.</translation>
    </message>
    <message>
        <source>The address is too long. Set it anew.</source>
        <translation>Die Adresse ist zu lang. Neu eintragen.</translation>
    </message>
    <message>
        <source>The user name is %1 characters long; a panel takes at most %2.</source>
        <translation>Der Benutzername ist %1 Zeichen lang; eine Zentrale nimmt höchstens %2.</translation>
    </message>
    <message>
        <source>The user name is too long. Set it anew.</source>
        <translation>Der Benutzername ist zu lang. Neu eintragen.</translation>
    </message>
    <message>
        <source>It is in the settings file %1: set it again in Panel Settings.</source>
        <translation>Er steht in der Einstellungsdatei %1: Tragen Sie ihn in den Einstellungen der Zentrale neu ein.</translation>
    </message>
    <message>
        <source>%1 is not an address: write the host name or IP address alone, without ftp:// or http://.</source>
        <translation>%1 ist keine Adresse: Schreiben Sie den Hostnamen oder die IP-Adresse allein, ohne ftp:// oder http://.</translation>
    </message>
    <message>
        <source>Not an address: write it without ftp:// or http://.</source>
        <translation>Keine Adresse: ohne ftp:// oder http:// schreiben.</translation>
    </message>
    <message>
        <source>%1 is not an address: write [IPv6 address]:port.</source>
        <translation>%1 ist keine Adresse: Schreiben Sie [IPv6-Adresse]:Port.</translation>
    </message>
    <message>
        <source>Not an address: write [IPv6 address]:port.</source>
        <translation>Keine Adresse: [IPv6-Adresse]:Port schreiben.</translation>
    </message>
    <message>
        <source>Enter the panel&apos;s address, for example %1.</source>
        <translation>Geben Sie die Adresse der Zentrale ein, zum Beispiel %1.</translation>
    </message>
    <message>
        <source>%1 is not a host name or IP address.</source>
        <translation>%1 ist kein Hostname und keine IP-Adresse.</translation>
    </message>
    <message>
        <source>Not a host name or IP address. Check it.</source>
        <translation>Kein Hostname, keine IP-Adresse. Bitte prüfen.</translation>
    </message>
    <message>
        <source>The port %1 must be a number from 1 to 65535.</source>
        <translation>Der Port %1 muss eine Zahl von 1 bis 65535 sein.</translation>
    </message>
    <message>
        <source>The port must be a number from 1 to 65535.</source>
        <translation>Der Port muss eine Zahl von 1 bis 65535 sein.</translation>
    </message>
    <message>
        <source>Torlund cannot make its lock for the panel at %1 in %2: &quot;%3&quot; is not a numeric address. This is a fault of the program.</source>
        <translation>Torlund kann seine Sperre für die Zentrale unter %1 nicht in %2 anlegen: „%3“ ist keine numerische Adresse. Das ist ein Fehler des Programms.</translation>
    </message>
    <message>
        <source>No lock for the panel: a fault of the program.</source>
        <translation>Keine Sperre: ein Fehler des Programms.</translation>
    </message>
    <message>
        <source>Torlund cannot make its lock for the panel at %1 in %2: %3 is a symbolic link, not a lock file. Remove it, then try again.</source>
        <translation>Torlund kann seine Sperre für die Zentrale unter %1 nicht in %2 anlegen: %3 ist ein symbolischer Link, keine Sperrdatei. Entfernen Sie ihn und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>The panel&apos;s lock file is a link. Remove it.</source>
        <translation>Die Sperrdatei ist ein Link. Bitte entfernen.</translation>
    </message>
    <message>
        <source>Torlund cannot make its lock for the panel at %1 in %2: %3 cannot be read by this user: %4. Remove it (its owner or root may), then try again.</source>
        <translation>Torlund kann seine Sperre für die Zentrale unter %1 nicht in %2 anlegen: %3 ist für diesen Benutzer nicht lesbar: %4. Entfernen Sie sie (ihr Eigentümer oder root darf das) und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>The panel&apos;s lock file is not readable. Remove it.</source>
        <translation>Die Sperrdatei ist nicht lesbar. Bitte entfernen.</translation>
    </message>
    <message>
        <source>Torlund cannot make its lock for the panel at %1 in %2: %3. The lock keeps two Torlunds from sending to one panel at once: make %2 writable for every user (mode 1777), then try again.</source>
        <translation>Torlund kann seine Sperre für die Zentrale unter %1 nicht in %2 anlegen: %3. Die Sperre hält zwei Torlunds davon ab, zugleich an eine Zentrale zu senden: Machen Sie %2 für alle Benutzer beschreibbar (Modus 1777) und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>Torlund cannot make its lock for the panel at %1 in %2: %3 is not a plain file. Remove it, then try again.</source>
        <translation>Torlund kann seine Sperre für die Zentrale unter %1 nicht in %2 anlegen: %3 ist keine einfache Datei. Entfernen Sie sie und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>The panel&apos;s lock file is no plain file. Remove it.</source>
        <translation>Die Sperrdatei ist keine Datei. Bitte entfernen.</translation>
    </message>
    <message>
        <source>Torlund cannot make its lock for the panel at %1 in %2: %3. The lock keeps two Torlunds from sending to one panel at once: %2 must be on a file system of this computer that takes locks, then try again.</source>
        <translation>Torlund kann seine Sperre für die Zentrale unter %1 nicht in %2 anlegen: %3. Die Sperre hält zwei Torlunds davon ab, zugleich an eine Zentrale zu senden: %2 muss auf einem Dateisystem dieses Computers liegen, das Sperren kennt; versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>%2 takes no locks. See Details.</source>
        <translation>%2 kennt keine Sperren. Siehe Details.</translation>
    </message>
    <message>
        <source>The backup file is now %1 bytes long; it is shorter than when it was checked.</source>
        <translation>Die Sicherungsdatei ist jetzt %1 Bytes lang; sie ist kürzer als bei ihrer Prüfung.</translation>
    </message>
    <message>
        <source>The backup file got shorter. Upload it again.</source>
        <translation>Die Sicherungsdatei wurde kürzer. Erneut senden.</translation>
    </message>
    <message>
        <source>The backup file ended after %1 bytes; it is shorter than when it was checked.</source>
        <translation>Die Sicherungsdatei endete nach %1 Bytes; sie ist kürzer als bei ihrer Prüfung.</translation>
    </message>
    <message>
        <source>Reading the backup file failed: %1</source>
        <translation>Lesen der Sicherungsdatei fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>The backup file could not be read. See Details.</source>
        <translation>Sicherungsdatei nicht lesbar. Siehe Details.</translation>
    </message>
    <message>
        <source>The backup file was changed while it was sent, so what the panel received may mix its old and its new content.</source>
        <translation>Die Sicherungsdatei wurde während des Sendens geändert, daher mischt das, was die Zentrale empfing, vielleicht ihren alten und ihren neuen Inhalt.</translation>
    </message>
    <message>
        <source>The file changed while sent. Upload it again.</source>
        <translation>Datei beim Senden geändert. Erneut senden.</translation>
    </message>
    <message>
        <source>The upload was stopped by the user.</source>
        <translation>Der Upload wurde vom Benutzer abgebrochen.</translation>
    </message>
    <message>
        <source>Could not start a thread to write to the panel.</source>
        <translation>Es konnte kein Thread zum Schreiben auf die Zentrale gestartet werden.</translation>
    </message>
    <message>
        <source>No thread could be started. Try again.</source>
        <translation>Kein Thread startete. Erneut versuchen.</translation>
    </message>
    <message>
        <source>The panel&apos;s address %1 is this computer&apos;s own (%2): the panel needs an address of its own.</source>
        <translation>Die Adresse der Zentrale %1 ist die dieses Computers (%2): Die Zentrale braucht eine eigene Adresse.</translation>
    </message>
    <message>
        <source>This computer has an address on the panel&apos;s network %1, %2, but %3 has no link: check its cable to the panel.</source>
        <translation>Dieser Computer hat eine Adresse im Netz der Zentrale %1, %2, aber %3 hat keine Verbindung: Prüfen Sie sein Kabel zur Zentrale.</translation>
    </message>
    <message>
        <source>This computer is on the panel&apos;s network %1 through %2.</source>
        <translation>Dieser Computer ist über %2 im Netz der Zentrale %1.</translation>
    </message>
    <message>
        <source>Yet it would send to the panel from %1%2: a VPN or another route takes the traffic for %3.</source>
        <translation>Doch er würde von %1%2 an die Zentrale senden: Ein VPN oder ein anderer Weg übernimmt den Verkehr für %3.</translation>
    </message>
    <message>
        <source>This computer has no address on %1, where the panel is: it has no address but loopback. Give the wired interface an address such as %2.</source>
        <translation>Dieser Computer hat keine Adresse in %1, wo die Zentrale ist: Er hat nur Loopback. Geben Sie der kabelgebundenen Schnittstelle eine Adresse wie %2.</translation>
    </message>
    <message>
        <source>This computer has no address on %1, where the panel is: its address is %2. Give the wired interface an address such as %3.</source>
        <translation>Dieser Computer hat keine Adresse in %1, wo die Zentrale ist: Seine Adresse ist %2. Geben Sie der kabelgebundenen Schnittstelle eine Adresse wie %3.</translation>
    </message>
    <message>
        <source>This computer has no address on %1, where the panel is: its addresses are %2. Give the wired interface an address such as %3.</source>
        <translation>Dieser Computer hat keine Adresse in %1, wo die Zentrale ist: Seine Adressen sind %2. Geben Sie der kabelgebundenen Schnittstelle eine Adresse wie %3.</translation>
    </message>
    <message>
        <source>Could not start the thread that talks to the panel.</source>
        <translation>Der Thread, der mit der Zentrale spricht, konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>the backup file no longer gives the bytes that were sent, so there is nothing to compare with</source>
        <translation>die Sicherungsdatei gibt die gesendeten Bytes nicht mehr her, daher gibt es nichts zum Vergleichen</translation>
    </message>
    <message>
        <source>the backup file now ends after %1 bytes</source>
        <translation>die Sicherungsdatei endet jetzt nach %1 Bytes</translation>
    </message>
    <message>
        <source>reading the backup file again failed: %1</source>
        <translation>das erneute Lesen der Sicherungsdatei schlug fehl: %1</translation>
    </message>
    <message>
        <source>The panel answered that the store is complete, but the panel holds %1 of %2 bytes.</source>
        <translation>Die Zentrale meldete die Speicherung als vollständig, aber sie enthält %1 von %2 Bytes.</translation>
    </message>
    <message>
        <source>The panel answered that the store is complete, but what it holds differs from the backup at byte offset %1.</source>
        <translation>Die Zentrale meldete die Speicherung als vollständig, aber was sie enthält, weicht ab Byte-Offset %1 von der Sicherung ab.</translation>
    </message>
    <message>
        <source>The panel answered that the store is complete, but what it holds differs from the backup at byte offset %1: its read-back was stopped after %2 of %3 bytes.</source>
        <translation>Die Zentrale meldete die Speicherung als vollständig, aber was sie enthält, weicht ab Byte-Offset %1 von der Sicherung ab: Ihr Zurücklesen wurde nach %2 von %3 Bytes angehalten.</translation>
    </message>
    <message>
        <source>The panel answered that the store is complete, but what it holds differs from the backup at byte offset %1: its read-back broke off after %2 of %3 bytes.</source>
        <translation>Die Zentrale meldete die Speicherung als vollständig, aber was sie enthält, weicht ab Byte-Offset %1 von der Sicherung ab: Ihr Zurücklesen brach nach %2 von %3 Bytes ab.</translation>
    </message>
    <message>
        <source>The panel answered that the store is complete, but what it holds differs from the backup at byte offset %1: it gave back %2 of %3 bytes.</source>
        <translation>Die Zentrale meldete die Speicherung als vollständig, aber was sie enthält, weicht ab Byte-Offset %1 von der Sicherung ab: Sie gab %2 von %3 Bytes zurück.</translation>
    </message>
    <message>
        <source>The panel lists no KR-730Backup.xml or KN-730Backup.xml, so there is no backup to take: the address may be another device&apos;s, or the user may not see the panel&apos;s own files. Do not reset the panel before its backup is taken.</source>
        <translation>Die Zentrale listet weder KR-730Backup.xml noch KN-730Backup.xml, daher gibt es keine Sicherung zu holen: Die Adresse ist vielleicht die eines anderen Geräts, oder der Benutzer sieht die eigenen Dateien der Zentrale nicht. Setzen Sie die Zentrale nicht zurück, bevor ihre Sicherung geholt ist.</translation>
    </message>
    <message>
        <source>No backup listed. Do not reset the panel yet.</source>
        <translation>Keine Sicherung gelistet. Noch nicht zurücksetzen.</translation>
    </message>
    <message>
        <source>The panel&apos;s %1 is a directory, not a file. There is no backup to take: the panel&apos;s FTP service does not show its own backup file. Do not reset the panel before its backup is taken.</source>
        <translation>%1 ist auf der Zentrale ein Verzeichnis, keine Datei. Es gibt keine Sicherung zu holen: Der FTP-Dienst der Zentrale zeigt ihre eigene Sicherungsdatei nicht. Setzen Sie die Zentrale nicht zurück, bevor ihre Sicherung geholt ist.</translation>
    </message>
    <message>
        <source>The backup was cancelled: %1.</source>
        <translation>Die Sicherung wurde abgebrochen: %1.</translation>
    </message>
    <message>
        <source>The panel lists %1 as %2 bytes, but it sent %3.</source>
        <translation>Die Zentrale listet %1 mit %2 Bytes, aber sie sandte %3.</translation>
    </message>
    <message>
        <source>The panel sent %3 of %2 bytes. Try again.</source>
        <translation>Zentrale sandte %3 von %2 Bytes. Erneut.</translation>
    </message>
    <message>
        <source>The panel gives the size of %1 as %2 bytes, but it sent %3.</source>
        <translation>Die Zentrale gibt die Größe von %1 mit %2 Bytes an, aber sie sandte %3.</translation>
    </message>
    <message>
        <source>The panel&apos;s %1 is not a valid %2 backup file: its first %3 bytes hold no XML declaration and %2 backup tag.</source>
        <translation>%1 auf der Zentrale ist keine gültige Sicherungsdatei der %2: Ihre ersten %3 Bytes enthalten keine XML-Deklaration und kein Sicherungs-Tag der %2.</translation>
    </message>
    <message>
        <source>Writing the backup to standard output failed: %1.</source>
        <translation>Das Schreiben der Sicherung auf die Standardausgabe schlug fehl: %1.</translation>
    </message>
    <message>
        <source>Saving the backup as %1 failed: %2.</source>
        <translation>Das Speichern der Sicherung als %1 schlug fehl: %2.</translation>
    </message>
    <message>
        <source>The backup could not be saved. See Details.</source>
        <translation>Sicherung nicht gespeichert. Siehe Details.</translation>
    </message>
    <message>
        <source>The panel&apos;s %1 is a directory, not a file. There is no backup to compare %2 with.</source>
        <translation>%1 ist auf der Zentrale ein Verzeichnis, keine Datei. Es gibt keine Sicherung, mit der %2 zu vergleichen wäre.</translation>
    </message>
    <message>
        <source>The panel lists %1 and no %2: it is a %3 panel, and %4 is a %5 backup.</source>
        <translation>Die Zentrale listet %1 und keine %2: Sie ist eine %3-Zentrale, und %4 ist eine Sicherung für die %5.</translation>
    </message>
    <message>
        <source>The panel lists no %1, so it holds no %2 backup to compare %3 with.</source>
        <translation>Die Zentrale listet keine %1, also hat sie keine Sicherung der %2, mit der %3 zu vergleichen wäre.</translation>
    </message>
    <message>
        <source>The panel holds no %2 backup.</source>
        <translation>Die Zentrale hat keine Sicherung der %2.</translation>
    </message>
    <message>
        <source>The panel&apos;s %1 was fetched, but it could not be compared: %2.</source>
        <translation>%1 wurde von der Zentrale geholt, konnte aber nicht verglichen werden: %2.</translation>
    </message>
    <message>
        <source>The panel&apos;s %1 differs from this backup at byte offset %2.</source>
        <translation>%1 auf der Zentrale weicht ab Byte-Offset %2 von dieser Sicherung ab.</translation>
    </message>
    <message>
        <source>The panel&apos;s backup differs at byte %2.</source>
        <translation>Die Sicherung der Zentrale weicht ab Byte %2 ab.</translation>
    </message>
    <message>
        <source>The panel&apos;s %1 differs from this backup at byte offset %2: the panel&apos;s is %3 bytes, this backup&apos;s %4.</source>
        <translation>%1 auf der Zentrale weicht ab Byte-Offset %2 von dieser Sicherung ab: Die der Zentrale hat %3 Bytes, diese Sicherung %4.</translation>
    </message>
    <message>
        <source>no model was chosen</source>
        <translation>es wurde kein Modell gewählt</translation>
    </message>
    <message>
        <source>no file was chosen to save it in</source>
        <translation>es wurde keine Datei zum Speichern gewählt</translation>
    </message>
    <message>
        <source>it took only part of it</source>
        <translation>sie nahm nur einen Teil davon</translation>
    </message>
    <message>
        <source>No data taken for %1 s. Upload again.</source>
        <translation>%1 s lang keine Daten. Erneut senden.</translation>
    </message>
    <message>
        <source>Settings file unreadable. Check its rights.</source>
        <translation>Einstellungsdatei nicht lesbar. Rechte prüfen.</translation>
    </message>
    <message>
        <source>Copy differs at byte %1. Upload again.</source>
        <translation>Kopie weicht ab Byte %1 ab. Erneut senden.</translation>
    </message>
    <message>
        <source>%1 is a directory. Do not reset yet.</source>
        <translation>Ordner %1: Zentrale so lassen.</translation>
    </message>
    <message>
        <source>No lock in %2: make it mode 1777.</source>
        <translation>Keine Sperre in %2: Modus 1777 setzen.</translation>
    </message>
    <message>
        <source>%1 is no valid %2 backup.</source>
        <translation>%1: keine gültige %2-Sicherung.</translation>
    </message>
    <message>
        <source>%1 could not be compared.</source>
        <translation>%1 ließ sich nicht vergleichen.</translation>
    </message>
    <message>
        <source>Panel holds only %1 bytes. Upload again.</source>
        <translation>Zentrale hat nur %1 Bytes. Erneut senden.</translation>
    </message>
    <message>
        <source>The panel confirmed all %1 bytes; its answer to SIZE, %2, gives no size, so that was not checked.</source>
        <translation>Die Zentrale hat alle %1 Bytes bestätigt; ihre Antwort auf SIZE, %2, nennt keine Größe, daher wurde die nicht geprüft.</translation>
    </message>
    <message>
        <source>Restored: all %1 bytes confirmed; size not told.</source>
        <translation>Wiederhergestellt: %1 Bytes bestätigt; Größe unbekannt.</translation>
    </message>
    <message>
        <source>The panel confirmed all %1 bytes; it does not tell the size it holds, so that was not checked.</source>
        <translation>Die Zentrale hat alle %1 Bytes bestätigt; sie nennt die Größe nicht, die sie enthält, daher wurde die nicht geprüft.</translation>
    </message>
    <message>
        <source>The panel confirmed all %1 bytes, but the check was stopped before it told the size it holds, so neither its size nor its content was checked.</source>
        <translation>Die Zentrale hat alle %1 Bytes bestätigt, aber die Prüfung wurde angehalten, bevor sie ihre Größe nannte, daher wurden weder Größe noch Inhalt geprüft.</translation>
    </message>
    <message>
        <source>Confirmed %1 bytes; the check was stopped.</source>
        <translation>%1 Bytes bestätigt; Prüfung angehalten.</translation>
    </message>
    <message>
        <source>The panel confirmed all %1 bytes, but the check was stopped before it told the size it holds, so its size was not checked.</source>
        <translation>Die Zentrale hat alle %1 Bytes bestätigt, aber die Prüfung wurde angehalten, bevor sie ihre Größe nannte, daher wurde die Größe nicht geprüft.</translation>
    </message>
    <message>
        <source>The panel confirmed and holds all %1 bytes, but its read-back was stopped, so the content was not compared.</source>
        <translation>Die Zentrale hat alle %1 Bytes bestätigt und enthält sie, aber ihr Zurücklesen wurde angehalten, daher wurde der Inhalt nicht verglichen.</translation>
    </message>
    <message>
        <source>Restored: the panel holds all %1 bytes (not compared).</source>
        <translation>Wiederhergestellt: alle %1 Bytes da (nicht verglichen).</translation>
    </message>
    <message>
        <source>The panel confirmed and holds all %1 bytes, but its read-back broke off after %2 bytes, which match; the rest was not compared.</source>
        <translation>Die Zentrale hat alle %1 Bytes bestätigt und enthält sie, aber ihr Zurücklesen brach nach %2 Bytes ab, die übereinstimmen; der Rest wurde nicht verglichen.</translation>
    </message>
    <message>
        <source>Restored: the panel holds all %1 bytes (%2 compared).</source>
        <translation>Wiederhergestellt: alle %1 Bytes da (%2 verglichen).</translation>
    </message>
    <message>
        <source>The panel confirmed and holds all %1 bytes, but it could not be read back, so the content was not compared.</source>
        <translation>Die Zentrale hat alle %1 Bytes bestätigt und enthält sie, aber sie ließ sich nicht zurücklesen, daher wurde der Inhalt nicht verglichen.</translation>
    </message>
    <message>
        <source>The panel confirmed all %1 bytes; its answer to SIZE, %2, gives no size, so that was not checked, and its read-back was stopped, so the content was not compared.</source>
        <translation>Die Zentrale hat alle %1 Bytes bestätigt; ihre Antwort auf SIZE, %2, nennt keine Größe, daher wurde die nicht geprüft, und ihr Zurücklesen wurde angehalten, daher wurde der Inhalt nicht verglichen.</translation>
    </message>
    <message>
        <source>Restored: all %1 bytes confirmed, not compared.</source>
        <translation>Wiederhergestellt: %1 Bytes bestätigt, nicht verglichen.</translation>
    </message>
    <message>
        <source>The panel confirmed all %1 bytes; its answer to SIZE, %2, gives no size, so that was not checked, and its read-back broke off after %3 bytes, which match; the rest was not compared.</source>
        <translation>Die Zentrale hat alle %1 Bytes bestätigt; ihre Antwort auf SIZE, %2, nennt keine Größe, daher wurde die nicht geprüft, und ihr Zurücklesen brach nach %3 Bytes ab, die übereinstimmen; der Rest wurde nicht verglichen.</translation>
    </message>
    <message>
        <source>Restored: all %1 bytes confirmed, %3 compared.</source>
        <translation>Wiederhergestellt: %1 Bytes bestätigt, %3 verglichen.</translation>
    </message>
    <message>
        <source>The panel confirmed all %1 bytes; its answer to SIZE, %2, gives no size, so that was not checked, and it could not be read back, so the content was not compared.</source>
        <translation>Die Zentrale hat alle %1 Bytes bestätigt; ihre Antwort auf SIZE, %2, nennt keine Größe, daher wurde die nicht geprüft, und sie ließ sich nicht zurücklesen, daher wurde der Inhalt nicht verglichen.</translation>
    </message>
    <message>
        <source>The panel confirmed all %1 bytes; it does not tell the size it holds, so that was not checked, and its read-back was stopped, so the content was not compared.</source>
        <translation>Die Zentrale hat alle %1 Bytes bestätigt; sie nennt die Größe nicht, die sie enthält, daher wurde die nicht geprüft, und ihr Zurücklesen wurde angehalten, daher wurde der Inhalt nicht verglichen.</translation>
    </message>
    <message>
        <source>The panel confirmed all %1 bytes; it does not tell the size it holds, so that was not checked, and its read-back broke off after %2 bytes, which match; the rest was not compared.</source>
        <translation>Die Zentrale hat alle %1 Bytes bestätigt; sie nennt die Größe nicht, die sie enthält, daher wurde die nicht geprüft, und ihr Zurücklesen brach nach %2 Bytes ab, die übereinstimmen; der Rest wurde nicht verglichen.</translation>
    </message>
    <message>
        <source>Restored: all %1 bytes confirmed, %2 compared.</source>
        <translation>Wiederhergestellt: %1 Bytes bestätigt, %2 verglichen.</translation>
    </message>
    <message>
        <source>The panel confirmed all %1 bytes; it does not tell the size it holds, so that was not checked, and it could not be read back, so the content was not compared.</source>
        <translation>Die Zentrale hat alle %1 Bytes bestätigt; sie nennt die Größe nicht, die sie enthält, daher wurde die nicht geprüft, und sie ließ sich nicht zurücklesen, daher wurde der Inhalt nicht verglichen.</translation>
    </message>
    <message>
        <source>%1 of %2 bytes were handed to the network (the panel may hold fewer), so the panel holds no complete backup. Upload the file again.</source>
        <translation>%1 von %2 Bytes wurden an das Netz übergeben (die Zentrale hat vielleicht weniger), daher enthält die Zentrale keine vollständige Sicherung. Senden Sie die Datei erneut.</translation>
    </message>
    <message>
        <source>All %1 bytes were handed to the network, but the panel did not confirm them, so it may not hold the backup. Upload the file again.</source>
        <translation>Alle %1 Bytes wurden an das Netz übergeben, aber die Zentrale hat sie nicht bestätigt, daher enthält sie die Sicherung vielleicht nicht. Senden Sie die Datei erneut.</translation>
    </message>
    <message>
        <source>All %1 bytes were handed to the network before that, so the panel may hold the whole backup, but it was not heard to confirm it. Upload the file again.</source>
        <translation>Alle %1 Bytes wurden vorher an das Netz übergeben, daher enthält die Zentrale vielleicht die ganze Sicherung, aber keine Bestätigung kam an. Senden Sie die Datei erneut.</translation>
    </message>
    <message>
        <source>The panel holds %1 bytes, but not as one version of the file. Upload the file again.</source>
        <translation>Die Zentrale enthält %1 Bytes, aber nicht als eine Fassung der Datei. Senden Sie die Datei erneut.</translation>
    </message>
    <message>
        <source>All %1 bytes were handed to the network. Upload the file again.</source>
        <translation>Alle %1 Bytes wurden an das Netz übergeben. Senden Sie die Datei erneut.</translation>
    </message>
    <message>
        <source>QSettings could not write them</source>
        <translation>QSettings konnte sie nicht schreiben</translation>
    </message>
    <message>
        <source>what was written came back short</source>
        <translation>das Geschriebene kam unvollständig zurück</translation>
    </message>
    <message>
        <source>Another restore is running in this program: wait until it has finished, then upload again.</source>
        <translation>In diesem Programm läuft schon eine andere Wiederherstellung: Warten Sie, bis sie fertig ist, und senden Sie dann erneut.</translation>
    </message>
    <message>
        <source>Another attempt runs here. Wait for it.</source>
        <translation>Hier läuft schon ein Versuch. Warten.</translation>
    </message>
    <message>
        <source>Another restore or backup is running in this program: wait until it has finished, then back up again.</source>
        <translation>In diesem Programm läuft schon eine Wiederherstellung oder Sicherung: Warten Sie, bis sie fertig ist, und holen Sie die Sicherung dann erneut.</translation>
    </message>
    <message>
        <source>Another restore or backup is running in this program: wait until it has finished, then compare again.</source>
        <translation>In diesem Programm läuft schon eine Wiederherstellung oder Sicherung: Warten Sie, bis sie fertig ist, und vergleichen Sie dann erneut.</translation>
    </message>
    <message>
        <source>Could not start the thread that sends the file.</source>
        <translation>Der Thread, der die Datei sendet, konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>Torlund cannot make its lock for the panel at %1 in %2: %3 was removed or replaced each time it was locked. Try again.</source>
        <translation>Torlund kann seine Sperre für die Zentrale unter %1 nicht in %2 anlegen: %3 wurde bei jedem Sperren entfernt oder ersetzt. Versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>The lock file kept vanishing. Try again.</source>
        <translation>Die Sperrdatei verschwand immer wieder. Erneut.</translation>
    </message>
    <message>
        <source>The panel&apos;s %1 backup is saved: %2 bytes in %3.</source>
        <translation>Die Sicherung der %1 ist gespeichert: %2 Bytes in %3.</translation>
    </message>
    <message>
        <source>The panel&apos;s %1 backup went to standard output: %2 bytes.</source>
        <translation>Die Sicherung der %1 ging auf die Standardausgabe: %2 Bytes.</translation>
    </message>
    <message>
        <source>Nothing was fetched or saved.</source>
        <translation>Es wurde nichts abgerufen oder gespeichert.</translation>
    </message>
    <message>
        <source>What went to standard output is not a whole backup.</source>
        <translation>Was auf die Standardausgabe ging, ist keine ganze Sicherung.</translation>
    </message>
    <message>
        <source>The store had been asked for, so the panel may have emptied its %1. Upload the file again.</source>
        <translation>Das Speichern war angefordert, daher hat die Zentrale ihre %1 vielleicht geleert. Senden Sie die Datei erneut.</translation>
    </message>
</context>
<context>
    <name>torlund-cli</name>
    <message>
        <source>Usage: torlund-cli COMMAND [options] ...
Torlund, the Halvik restore utility, from a terminal: takes a KR-730 or KN-730 panel&apos;s XML
backup file from the panel, and sends it back to the panel over FTP after a factory reset, as
Torlund&apos;s window does, with no display needed.

Commands:
  backup [options]        Take the panel&apos;s backup and save it, before its reset.
  restore [options] FILE  Send the backup FILE to the panel, after its reset to factory
                          defaults.
  verify [options] FILE   Tell whether the panel holds exactly the backup FILE, writing
                          nothing.
  check [options] FILE... Check each FILE as a backup, with no panel: its model, size and
                          the time its restore takes.

Options:
  -h, --help     Displays this help and exits.
  -v, --version  Displays the version and exits. After a command, -v is --verbose, as
                 curl&apos;s -v: the session with the panel on standard error as it happens.

&apos;torlund-cli COMMAND --help&apos; describes a command&apos;s options; torlund-cli(1) has the exit
statuses and examples, for many panels too.
</source>
        <translation>Aufruf: torlund-cli COMMAND [Optionen] ...
Torlund, das Wiederherstellungsprogramm von Halvik, im Terminal: holt die XML-Sicherungsdatei
einer KR-730- oder KN-730-Zentrale von der Zentrale und sendet sie nach dem Zurücksetzen auf
Werkseinstellungen per FTP an sie zurück, wie das Fenster von Torlund, ohne Bildschirm.

Befehle:
  backup [options]        Die Sicherung der Zentrale holen und speichern, vor dem Zurücksetzen.
  restore [options] FILE  Die Sicherung FILE an die Zentrale senden, nach dem Zurücksetzen auf
                          Werkseinstellungen.
  verify [options] FILE   Sagen, ob die Zentrale genau die Sicherung FILE enthält; schreibt
                          nichts.
  check [options] FILE... Jede FILE als Sicherung prüfen, ohne Zentrale: Modell, Größe und
                          die Dauer ihrer Wiederherstellung.

Optionen:
  -h, --help     Zeigt diese Hilfe an und beendet das Programm.
  -v, --version  Zeigt die Version an und beendet das Programm. Nach einem Befehl ist -v
                 --verbose, wie -v bei curl: die Sitzung mit der Zentrale, während sie läuft,
                 auf der Standardfehlerausgabe.

„torlund-cli COMMAND --help“ beschreibt die Optionen eines Befehls; torlund-cli(1) nennt die
Exit-Status und Beispiele, auch für viele Zentralen.
</translation>
    </message>
    <message>
        <source>%1 (see &apos;torlund-cli --help&apos;)</source>
        <translation>%1 (siehe „torlund-cli --help“)</translation>
    </message>
    <message>
        <source>a command is needed: backup, restore, verify or check</source>
        <translation>ein Befehl wird gebraucht: backup, restore, verify oder check</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;; a command comes first</source>
        <translation>unbekannte Option „%1“; zuerst kommt ein Befehl</translation>
    </message>
    <message>
        <source>unknown command &apos;%1&apos;</source>
        <translation>unbekannter Befehl „%1“</translation>
    </message>
    <message>
        <source>Takes the panel&apos;s own backup (KR-730Backup.xml or KN-730Backup.xml in its FTP folder) before
a factory reset, as Torlund&apos;s window does with Back Up Panel: the same login and listing,
the file fetched at full speed, checked as a backup (its XML declaration and model tag, its
length against the panel&apos;s listing), and only then saved, in one step, so that no half file
ever stands under its name. Without --output it is saved in the current folder under a name
with the model, the panel&apos;s address and the date, such as
KR-730Backup-192.168.1.73-2026-12-18.XML.</source>
        <translation>Holt die eigene Sicherung der Zentrale (KR-730Backup.xml oder KN-730Backup.xml in ihrem
FTP-Ordner) vor dem Zurücksetzen auf Werkseinstellungen, wie das Fenster von Torlund mit
„Zentrale sichern“: dieselbe Anmeldung und Auflistung, die Datei mit voller Geschwindigkeit
geholt, als Sicherung geprüft (ihre XML-Deklaration und ihr Modell-Tag, ihre Länge gegen die
Auflistung der Zentrale) und erst dann in einem Schritt gespeichert, so dass nie eine halbe
Datei unter ihrem Namen steht. Ohne --output wird sie im aktuellen Ordner unter einem Namen
mit Modell, Adresse der Zentrale und Datum gespeichert, etwa
KR-730Backup-192.168.1.73-2026-12-18.XML.</translation>
    </message>
    <message>
        <source>Save the backup as FILE (in FOLDER under the suggested name, when FILE is a folder); &apos;-&apos; writes it to standard output, and the log&apos;s lines go to standard error.</source>
        <translation>Die Sicherung als FILE speichern (in FOLDER unter dem vorgeschlagenen Namen, wenn FILE ein Ordner ist); „-“ schreibt sie auf die Standardausgabe, und die Zeilen des Protokolls gehen auf die Standardfehlerausgabe.</translation>
    </message>
    <message>
        <source>Replace a file that is already there.</source>
        <translation>Eine schon vorhandene Datei ersetzen.</translation>
    </message>
    <message>
        <source>KR-730 or KN-730: the backup to take when the panel holds both (asked on a terminal otherwise).</source>
        <translation>KR-730 oder KN-730: die zu holende Sicherung, wenn die Zentrale beide enthält (sonst wird im Terminal gefragt).</translation>
    </message>
    <message>
        <source>the backup is saved with --output FILE, not &apos;%1&apos;</source>
        <translation>die Sicherung wird mit --output FILE gespeichert, nicht „%1“</translation>
    </message>
    <message>
        <source>--model &apos;%1&apos;: the model is KR-730 or KN-730</source>
        <translation>--model „%1“: das Modell ist KR-730 oder KN-730</translation>
    </message>
    <message>
        <source>--json and --output - cannot both have standard output</source>
        <translation>--json und --output - können nicht beide die Standardausgabe haben</translation>
    </message>
    <message>
        <source>--output - and --transcript - cannot both have standard output</source>
        <translation>--output - und --transcript - können nicht beide die Standardausgabe haben</translation>
    </message>
    <message>
        <source>--output -: standard output is a terminal; redirect it to a file, or give --output FILE</source>
        <translation>--output -: die Standardausgabe ist ein Terminal; leiten Sie sie in eine Datei um oder geben Sie --output FILE an</translation>
    </message>
    <message>
        <source>--output needs a file name</source>
        <translation>--output braucht einen Dateinamen</translation>
    </message>
    <message>
        <source>--output &apos;%1&apos;: the folder %2 does not exist</source>
        <translation>--output „%1“: der Ordner %2 existiert nicht</translation>
    </message>
    <message>
        <source>--output &apos;%1&apos; is already there: give --force to replace it</source>
        <translation>--output „%1“ ist schon vorhanden: geben Sie --force an, um die Datei zu ersetzen</translation>
    </message>
    <message>
        <source>Checks each FILE as a restore checks its backup file, with no panel: a KR-730 or KN-730
backup or not, its size, the number of pieces of 128 bytes it is sent in, and how long its
restore will take at the panel&apos;s pace (one piece a second). One line each, or with --json
one JSON object a line.</source>
        <translation>Prüft jede FILE, wie eine Wiederherstellung ihre Sicherungsdatei prüft, ohne Zentrale: eine
Sicherung einer KR-730 oder KN-730 oder nicht, ihre Größe, die Zahl der Stücke zu 128 Bytes,
in denen sie gesendet wird, und wie lange ihre Wiederherstellung im Takt der Zentrale dauert
(ein Stück pro Sekunde). Je eine Zeile, oder mit --json je Zeile ein JSON-Objekt.</translation>
    </message>
    <message>
        <source>One JSON object a file, each a line of its own, in place of the lines.</source>
        <translation>Ein JSON-Objekt je Datei, jedes in einer eigenen Zeile, statt der Zeilen.</translation>
    </message>
    <message>
        <source>Displays this help and exits.</source>
        <translation>Zeigt diese Hilfe an und beendet das Programm.</translation>
    </message>
    <message>
        <source>%1: %2 (see &apos;%1 check --help&apos;)
</source>
        <translation>%1: %2 (siehe „%1 check --help“)
</translation>
    </message>
    <message>
        <source>A file to check.</source>
        <translation>Eine zu prüfende Datei.</translation>
    </message>
    <message>
        <source>unknown option &apos;%1%2&apos;</source>
        <translation>unbekannte Option „%1%2“</translation>
    </message>
    <message>
        <source>Usage: %1 %2 %3
</source>
        <translation>Aufruf: %1 %2 %3
</translation>
    </message>
    <message>
        <source>
The exit status is 0 only when every FILE is a backup; 3 when one is not or cannot be
read; torlund-cli(1) has them all.
</source>
        <translation>
Der Exit-Status ist nur dann 0, wenn jede FILE eine Sicherung ist; 3, wenn eine keine ist oder
nicht gelesen werden kann; torlund-cli(1) nennt sie alle.
</translation>
    </message>
    <message>
        <source>a file to check is needed</source>
        <translation>eine zu prüfende Datei wird gebraucht</translation>
    </message>
    <message>
        <source>a %1 backup, %2 bytes in %3 pieces of %4 bytes; its restore takes about %5 at the panel&apos;s pace</source>
        <translation>eine Sicherung der %1, %2 Bytes in %3 Stücken zu %4 Bytes; ihre Wiederherstellung dauert im Takt der Zentrale etwa %5</translation>
    </message>
    <message>
        <source>not a backup: %1</source>
        <translation>keine Sicherung: %1</translation>
    </message>
    <message>
        <source>cannot be checked: %1</source>
        <translation>nicht prüfbar: %1</translation>
    </message>
    <message>
        <source>the verdicts could not be written to standard output: %1</source>
        <translation>die Ergebnisse konnten nicht auf die Standardausgabe geschrieben werden: %1</translation>
    </message>
    <message>
        <source>The panel&apos;s address for this run, in place of the settings&apos; (a host name or IPv4 address, [IPv6] in brackets; the port defaults to 21).</source>
        <translation>Die Adresse der Zentrale für diesen Lauf, statt der aus den Einstellungen (ein Hostname oder eine IPv4-Adresse, [IPv6] in Klammern; der Port ist ohne Angabe 21).</translation>
    </message>
    <message>
        <source>The user name for this run, in place of the settings&apos;.</source>
        <translation>Der Benutzername für diesen Lauf, statt des aus den Einstellungen.</translation>
    </message>
    <message>
        <source>Read the password from the first line of standard input (on a terminal: typed without echo), in place of the keyring&apos;s. The password is never an argument.</source>
        <translation>Das Passwort aus der ersten Zeile der Standardeingabe lesen (in einem Terminal: ohne Echo getippt), statt aus dem Schlüsselbund. Das Passwort ist nie ein Argument.</translation>
    </message>
    <message>
        <source>Where nothing answers at the panel&apos;s address yet (a panel still starting after its reset), try again every few seconds for up to SECONDS (--wait alone: 180; at most 1800; 0: not at all), in place of the settings&apos; choice. A refused login is not waited on.</source>
        <translation>Wo unter der Adresse der Zentrale noch nichts antwortet (eine Zentrale, die nach dem Zurücksetzen noch startet), alle paar Sekunden erneut versuchen, bis zu SECONDS lang (--wait allein: 180; höchstens 1800; 0: gar nicht), statt der Wahl in den Einstellungen. Auf eine abgelehnte Anmeldung wird nicht gewartet.</translation>
    </message>
    <message>
        <source>No status and no progress on standard error; the log&apos;s lines and a failure&apos;s reason stay.</source>
        <translation>Kein Status und kein Fortschritt auf der Standardfehlerausgabe; die Zeilen des Protokolls und der Grund eines Fehlschlags bleiben.</translation>
    </message>
    <message>
        <source>Every command and reply of the session with the panel on standard error as it happens (the password masked), as curl&apos;s -v shows them; the log&apos;s lines stay on standard output.</source>
        <translation>Jeden Befehl und jede Antwort der Sitzung mit der Zentrale auf der Standardfehlerausgabe, während sie geschehen (das Passwort verdeckt), wie curl -v sie zeigt; die Zeilen des Protokolls bleiben auf der Standardausgabe.</translation>
    </message>
    <message>
        <source>At the end, one JSON object on standard output (a line of its own); the log&apos;s lines go to standard error instead.</source>
        <translation>Am Ende ein JSON-Objekt auf der Standardausgabe (eine eigene Zeile); die Zeilen des Protokolls gehen stattdessen auf die Standardfehlerausgabe.</translation>
    </message>
    <message>
        <source>Save every command and reply of the session with the panel (the password masked) to FILE, as Details... in the window does; &apos;-&apos; writes it to standard output at the end, and the log&apos;s lines go to standard error.</source>
        <translation>Jeden Befehl und jede Antwort der Sitzung mit der Zentrale (das Passwort verdeckt) in FILE speichern, wie „Details...“ im Fenster; „-“ schreibt sie am Ende auf die Standardausgabe, und die Zeilen des Protokolls gehen auf die Standardfehlerausgabe.</translation>
    </message>
    <message>
        <source>%1: %2 (see &apos;%1 %3 --help&apos;)</source>
        <translation>%1: %2 (siehe „%1 %3 --help“)</translation>
    </message>
    <message>
        <source>
The log&apos;s lines go to standard output as the window shows them, the progress to standard
error. The exit status is 0 only when the panel&apos;s backup is saved, whole and checked;
torlund-cli(1) lists the others, with examples for many panels.
</source>
        <translation>
Die Zeilen des Protokolls gehen auf die Standardausgabe, wie das Fenster sie zeigt, der Fortschritt
auf die Standardfehlerausgabe. Der Exit-Status ist nur dann 0, wenn die Sicherung der Zentrale
ganz und geprüft gespeichert ist; torlund-cli(1) nennt die anderen, mit Beispielen für viele
Zentralen.
</translation>
    </message>
    <message>
        <source>
The log&apos;s lines go to standard output as the window shows them, the progress to standard
error. The exit status is 0 only when the panel holds exactly this
backup, 9 when it holds another;
torlund-cli(1) lists the others, with examples for many panels.
</source>
        <translation>
Die Zeilen des Protokolls gehen auf die Standardausgabe, wie das Fenster sie zeigt, der Fortschritt
auf die Standardfehlerausgabe. Der Exit-Status ist nur dann 0, wenn die Zentrale genau diese
Sicherung enthält, 9, wenn sie eine andere enthält; torlund-cli(1) nennt die anderen, mit
Beispielen für viele Zentralen.
</translation>
    </message>
    <message>
        <source>
The log&apos;s lines go to standard output as the window shows them, the progress to standard
error. The exit status is 0 only when the panel confirmed the whole backup;
torlund-cli(1) lists the others, with examples for many panels.
</source>
        <translation>
Die Zeilen des Protokolls gehen auf die Standardausgabe, wie das Fenster sie zeigt, der Fortschritt
auf die Standardfehlerausgabe. Der Exit-Status ist nur dann 0, wenn die Zentrale die ganze
Sicherung bestätigt hat; torlund-cli(1) nennt die anderen, mit Beispielen für viele Zentralen.
</translation>
    </message>
    <message>
        <source>the password is never an argument, since every user of this computer could read it (ps): give it on standard input with --password-stdin</source>
        <translation>das Passwort ist nie ein Argument, da jeder Benutzer dieses Computers es lesen könnte (ps): geben Sie es mit --password-stdin auf der Standardeingabe an</translation>
    </message>
    <message>
        <source>--user needs a name</source>
        <translation>--user braucht einen Namen</translation>
    </message>
    <message>
        <source>--user: a user name with a control character (U+%1) is refused, since it would send the panel another command</source>
        <translation>--user: ein Benutzername mit einem Steuerzeichen (U+%1) wird abgelehnt, da er der Zentrale einen weiteren Befehl senden würde</translation>
    </message>
    <message>
        <source>--wait=%1: give the seconds to wait, from 0 to %2 (--wait alone waits %3)</source>
        <translation>--wait=%1: geben Sie die Sekunden zum Warten an, von 0 bis %2 (--wait allein wartet %3)</translation>
    </message>
    <message>
        <source>--quiet and --verbose say the opposite: give one of them</source>
        <translation>--quiet und --verbose sagen das Gegenteil: geben Sie eine der beiden an</translation>
    </message>
    <message>
        <source>--json and --transcript - cannot both have standard output</source>
        <translation>--json und --transcript - können nicht beide die Standardausgabe haben</translation>
    </message>
    <message>
        <source>--transcript needs a file name</source>
        <translation>--transcript braucht einen Dateinamen</translation>
    </message>
    <message>
        <source>--transcript &apos;%1&apos;: the folder %2 does not exist</source>
        <translation>--transcript „%1“: der Ordner %2 existiert nicht</translation>
    </message>
    <message>
        <source>Password for the panel: </source>
        <translation>Passwort der Zentrale: </translation>
    </message>
    <message>
        <source>--password-stdin: standard input gave no password line</source>
        <translation>--password-stdin: die Standardeingabe gab keine Passwortzeile</translation>
    </message>
    <message>
        <source>%1; nothing was fetched or saved</source>
        <translation>%1; es wurde nichts geholt oder gespeichert</translation>
    </message>
    <message>
        <source>%1 could not be written to standard output: %2</source>
        <translation>%1 konnte nicht auf die Standardausgabe geschrieben werden: %2</translation>
    </message>
    <message>
        <source>the transcript</source>
        <translation>das Sitzungsprotokoll</translation>
    </message>
    <message>
        <source>the transcript could not be saved to %1: %2</source>
        <translation>das Sitzungsprotokoll konnte nicht in %1 gespeichert werden: %2</translation>
    </message>
    <message>
        <source>the JSON report</source>
        <translation>der JSON-Bericht</translation>
    </message>
    <message>
        <source>Sends FILE, a KR-730 or KN-730 panel&apos;s XML backup, back to the panel over FTP as Torlund&apos;s
window does: the same check of the file, login, listing, store at the panel&apos;s pace (128 bytes,
then a one-second pause), the panel&apos;s confirmation of the stored file and its size, and the
stored file read back and compared byte for byte with the backup. Reset
the panel to factory defaults first. The panel&apos;s address and user name come from the window&apos;s
settings, the password from the system keyring (or the panel&apos;s factory password), unless the
options below say otherwise.</source>
        <translation>Sendet FILE, die XML-Sicherung einer KR-730- oder KN-730-Zentrale, per FTP an die Zentrale
zurück, wie das Fenster von Torlund: dieselbe Prüfung der Datei, Anmeldung, Auflistung,
Speicherung im Takt der Zentrale (128 Bytes, dann eine Sekunde Pause), die Bestätigung der
gespeicherten Datei und ihrer Größe durch die Zentrale, und die gespeicherte Datei
zurückgelesen und Byte für Byte mit der Sicherung verglichen. Setzen Sie die Zentrale zuerst
auf Werkseinstellungen zurück. Adresse und Benutzername der Zentrale kommen aus den
Einstellungen des Fensters, das Passwort aus dem Schlüsselbund des Systems (oder das
Werkspasswort der Zentrale), sofern die Optionen unten nichts anderes sagen.</translation>
    </message>
    <message>
        <source>Do not read the stored file back from the panel to compare it with the backup (the window&apos;s setting &quot;Read the backup back after a restore&quot; is on unless turned off there).</source>
        <translation>Die gespeicherte Datei nicht von der Zentrale zurücklesen, um sie mit der Sicherung zu vergleichen (die Einstellung des Fensters „Nach dem Wiederherstellen zurücklesen“ ist an, sofern sie dort nicht ausgeschaltet ist).</translation>
    </message>
    <message>
        <source>The panel was reset to factory defaults: do not ask. Needed when standard input is not a terminal.</source>
        <translation>Die Zentrale wurde auf Werkseinstellungen zurückgesetzt: nicht fragen. Nötig, wenn die Standardeingabe kein Terminal ist.</translation>
    </message>
    <message>
        <source>The backup file to send.</source>
        <translation>Die zu sendende Sicherungsdatei.</translation>
    </message>
    <message>
        <source>a backup file to send is needed</source>
        <translation>eine zu sendende Sicherungsdatei wird gebraucht</translation>
    </message>
    <message>
        <source>one backup file at a time: &apos;%1&apos; is one too many</source>
        <translation>eine Sicherungsdatei auf einmal: „%1“ ist eine zu viel</translation>
    </message>
    <message>
        <source>standard input is not a terminal, so &quot;%1&quot; cannot be asked; once the panel is reset to factory defaults, give --yes</source>
        <translation>die Standardeingabe ist kein Terminal, also kann „%1“ nicht gefragt werden; geben Sie --yes an, sobald die Zentrale auf Werkseinstellungen zurückgesetzt ist</translation>
    </message>
    <message>
        <source>nothing was sent: reset the panel to factory defaults, then run again</source>
        <translation>es wurde nichts gesendet: setzen Sie die Zentrale auf Werkseinstellungen zurück und starten Sie dann erneut</translation>
    </message>
    <message>
        <source>the panel holds a backup of each model, and standard input is not a terminal to ask which is to be taken: give --model KR-730 or --model KN-730</source>
        <translation>die Zentrale enthält eine Sicherung jedes Modells, und die Standardeingabe ist kein Terminal, um zu fragen, welche zu holen ist: geben Sie --model KR-730 oder --model KN-730 an</translation>
    </message>
    <message>
        <source>Which backup is to be taken, 1 (KR-730) or 2 (KN-730)? [1/2] </source>
        <translation>Welche Sicherung soll geholt werden, 1 (KR-730) oder 2 (KN-730)? [1/2] </translation>
    </message>
    <message>
        <source>the panel holds no %1 backup, only the other model&apos;s, and --model asks for the %1&apos;s</source>
        <translation>die Zentrale enthält keine Sicherung der %1, nur die des anderen Modells, und --model verlangt die der %1</translation>
    </message>
    <message>
        <source>%1 is already there: give --force to replace it, or --output with another name</source>
        <translation>%1 ist schon vorhanden: geben Sie --force an, um die Datei zu ersetzen, oder --output mit einem anderen Namen</translation>
    </message>
    <message>
        <source>Tells whether the panel still holds the backup FILE, writing nothing: FILE is checked as a
restore checks it, then the panel&apos;s backup of FILE&apos;s model is taken as a backup takes it
(the same login, listing and fetch, one at a time per panel) and compared byte for byte with
FILE, as a restore&apos;s read-back compares. Says &quot;The panel holds exactly this backup (N
bytes).&quot; or the byte offset where the two first differ, and their lengths when they differ.
Nothing is stored, deleted or saved, on the panel or here.</source>
        <translation>Sagt, ob die Zentrale noch die Sicherung FILE enthält, und schreibt nichts: FILE wird geprüft,
wie eine Wiederherstellung sie prüft, dann wird die Sicherung der Zentrale für das Modell von
FILE geholt, wie eine Sicherung sie holt (dieselbe Anmeldung, Auflistung und Abholung, eine auf
einmal je Zentrale), und Byte für Byte mit FILE verglichen, wie das Zurücklesen einer
Wiederherstellung vergleicht. Sagt „The panel holds exactly this backup (N bytes).“ oder den
Byte-Offset, an dem sich beide zuerst unterscheiden, und ihre Längen, wenn sie sich unterscheiden.
Es wird nichts gespeichert, gelöscht oder gesichert, weder auf der Zentrale noch hier.</translation>
    </message>
    <message>
        <source>The backup file to compare with the panel&apos;s.</source>
        <translation>Die Sicherungsdatei, die mit der der Zentrale verglichen wird.</translation>
    </message>
    <message>
        <source>a backup file to compare is needed</source>
        <translation>eine zu vergleichende Sicherungsdatei wird gebraucht</translation>
    </message>
</context>
</TS>
