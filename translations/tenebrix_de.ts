<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>EffectCell</name>
    <message>
        <source>Effect on</source>
        <translation>Effekt an</translation>
    </message>
    <message>
        <source>Switch this effect on or off</source>
        <translation>Diesen Effekt ein- oder ausschalten</translation>
    </message>
    <message>
        <source>Effect name</source>
        <translation>Name des Effekts</translation>
    </message>
</context>
<context>
    <name>Localizable</name>
    <message>
        <source>“%@” is not a Tenebrix effect; nothing was added.</source>
        <translation>„%@“ ist kein Tenebrix-Effekt; es wurde nichts hinzugefügt.</translation>
    </message>
    <message>
        <source>This desktop gives programs no global hot keys: bind keys in your compositor to tenebrixctl commands instead (see the README).</source>
        <translation>Diese Arbeitsumgebung erlaubt Programmen keine globalen Tastenkürzel: Legen Sie stattdessen in Ihrem Compositor Tasten auf tenebrixctl-Befehle (siehe README).</translation>
    </message>
    <message>
        <source>Tenebrix Pro cannot change your displays in this session</source>
        <translation>Tenebrix Pro kann Ihre Bildschirme in dieser Sitzung nicht verändern</translation>
    </message>
    <message>
        <source>This is a Wayland session, but Tenebrix Pro is using X11 gamma tables, which reach Xwayland here and not your displays: effects will have no visible result. On GNOME and on compositors with wlroots gamma control (sway, Hyprland and others) Tenebrix Pro changes your displays when started without --display-server x11; elsewhere, log in to an X11 session.</source>
        <translation>Dies ist eine Wayland-Sitzung, aber Tenebrix Pro verwendet X11-Gammatabellen, die hier nur Xwayland erreichen und nicht Ihre Bildschirme: Effekte bleiben ohne sichtbare Wirkung. Unter GNOME und mit Compositoren mit wlroots-Gammasteuerung (sway, Hyprland und andere) verändert Tenebrix Pro Ihre Bildschirme, wenn es ohne --display-server x11 gestartet wird; andernfalls melden Sie sich in einer X11-Sitzung an.</translation>
    </message>
    <message>
        <source>A display refused the effect</source>
        <translation>Ein Bildschirm hat den Effekt abgelehnt</translation>
    </message>
    <message>
        <source>%1 does not show the effect: %2.</source>
        <translation>%1 zeigt den Effekt nicht: %2.</translation>
    </message>
    <message>
        <source>Night Light and Tenebrix Pro will fight over your displays</source>
        <translation>Nachtlicht und Tenebrix Pro kommen sich bei Ihren Bildschirmen in die Quere</translation>
    </message>
    <message>
        <source>Deactivate Tenebrix</source>
        <translation>Tenebrix deaktivieren</translation>
    </message>
    <message>
        <source>Activate Tenebrix</source>
        <translation>Tenebrix aktivieren</translation>
    </message>
    <message>
        <source>No effect has been chosen.</source>
        <translation>Es ist keine Veränderung gewählt.</translation>
    </message>
    <message>
        <source>You should check at least one box in the preference panel relating to the screen effect, or Tenebrix Pro will have no visible effect on your screen.</source>
        <translation>Wählen Sie im Einstellungsfenster mindestens eine Veränderung des Effekts aus, sonst verändert Tenebrix Pro das Aussehen Ihres Bildschirms nicht.</translation>
    </message>
    <message>
        <source>Open preferences...</source>
        <translation>Einstellungen öffnen …</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Tenebrix Pro could not read its settings</source>
        <translation>Tenebrix Pro konnte seine Einstellungen nicht lesen</translation>
    </message>
    <message>
        <source>Preferences…</source>
        <translation>Einstellungen …</translation>
    </message>
    <message>
        <source>About Tenebrix Pro</source>
        <translation>Über Tenebrix Pro</translation>
    </message>
    <message>
        <source>Quit Tenebrix Pro</source>
        <translation>Tenebrix Pro beenden</translation>
    </message>
    <message>
        <source>Effect Off</source>
        <translation>Effekt aus</translation>
    </message>
    <message>
        <source>Effect On</source>
        <translation>Effekt an</translation>
    </message>
    <message>
        <source>Dimming</source>
        <translation>Abdunkeln</translation>
    </message>
    <message>
        <source>Vividness</source>
        <translation>Intensität</translation>
    </message>
    <message>
        <source>Hue</source>
        <translation>Farbton</translation>
    </message>
    <message>
        <source>Tint</source>
        <translation>Tönung</translation>
    </message>
    <message>
        <source>Dim</source>
        <translation>Abdunkeln</translation>
    </message>
    <message>
        <source>New Effect</source>
        <translation>Neuer Effekt</translation>
    </message>
    <message>
        <source>Default Effect</source>
        <translation>Standardeffekt</translation>
    </message>
    <message>
        <source>%@ copy</source>
        <translation>%@ Kopie</translation>
    </message>
    <message>
        <source>HDTV Lum.</source>
        <translation>HDTV-Lum.</translation>
    </message>
    <message>
        <source>Overexposure</source>
        <translation>Überbelichtung</translation>
    </message>
    <message>
        <source>Invert</source>
        <translation>Umkehren</translation>
    </message>
    <message>
        <source>The list of places is empty.</source>
        <translation>Die Ortsliste ist leer.</translation>
    </message>
    <message>
        <source>No place called “%@” was found.</source>
        <translation>Es wurde kein Ort namens „%@“ gefunden.</translation>
    </message>
    <message>
        <source>Cannot get your location for sunrise and sunset</source>
        <translation>Ihr Standort für Sonnenauf- und -untergang lässt sich nicht ermitteln</translation>
    </message>
    <message>
        <source>Tenebrix Pro</source>
        <translation>Tenebrix Pro</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Choose Location…</source>
        <translation>Ort wählen …</translation>
    </message>
    <message>
        <source>All Screens</source>
        <translation>Alle Bildschirme</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keiner</translation>
    </message>
    <message>
        <source>About %@</source>
        <translation>Über %@</translation>
    </message>
    <message>
        <source>No Sunrise</source>
        <translation>Kein Sonnenaufgang</translation>
    </message>
    <message>
        <source>No Sunset</source>
        <translation>Kein Sonnenuntergang</translation>
    </message>
    <message>
        <source>No Effect</source>
        <translation>Keine Veränderung</translation>
    </message>
    <message>
        <source>, </source>
        <translation>, </translation>
    </message>
    <message>
        <source>No Hot Key</source>
        <translation>Kein Tastenkürzel</translation>
    </message>
    <message>
        <source>Clear Others</source>
        <translation>Andere aus</translation>
    </message>
    <message>
        <source>Effect on: %@</source>
        <translation>Effekt an: %@</translation>
    </message>
    <message>
        <source>Tenebrix effects (*.%1)</source>
        <translation>Tenebrix-Effekte (*.%1)</translation>
    </message>
    <message>
        <source>Save Effect</source>
        <translation>Effekt speichern</translation>
    </message>
    <message>
        <source>Saving failed</source>
        <translation>Speichern fehlgeschlagen</translation>
    </message>
    <message>
        <source>Could not save settings at this location.</source>
        <translation>Die Einstellungen konnten an diesem Ort nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>Open Effect</source>
        <translation>Effekt öffnen</translation>
    </message>
    <message>
        <source>The file is not an effect.</source>
        <translation>Die Datei ist kein Effekt.</translation>
    </message>
    <message>
        <source>Not Scheduled</source>
        <translation>Nicht geplant</translation>
    </message>
    <message>
        <source>At a Time</source>
        <translation>Zu einer Uhrzeit</translation>
    </message>
    <message>
        <source>At Sunrise</source>
        <translation>Bei Sonnenaufgang</translation>
    </message>
    <message>
        <source>At Sunset</source>
        <translation>Bei Sonnenuntergang</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>Show in Dock</source>
        <translation>In der Taskleiste zeigen</translation>
    </message>
    <message>
        <source>Show in menu bar</source>
        <translation>Im Infobereich zeigen</translation>
    </message>
    <message>
        <source>Launch at login is more reliable when Tenebrix Pro is located in the Applications folder.</source>
        <translation>Der Start bei der Anmeldung ist zuverlässiger, wenn Tenebrix Pro in einem Systemordner wie /usr oder /usr/local installiert ist.</translation>
    </message>
    <message>
        <source>If the app is not launching at next login, try moving it to the Applications folder.</source>
        <translation>Wenn Tenebrix Pro bei der nächsten Anmeldung nicht startet, installieren Sie es in /usr oder /usr/local oder prüfen Sie die Autostart-Einstellungen Ihrer Arbeitsumgebung.</translation>
    </message>
    <message>
        <source>Effects are on</source>
        <translation>Effekte sind an</translation>
    </message>
    <message>
        <source>Effects are off</source>
        <translation>Effekte sind aus</translation>
    </message>
    <message>
        <source>This desktop has no display profiles that programs can set: the effect reaches the displays through their gamma tables only.</source>
        <translation>Diese Arbeitsumgebung hat keine Bildschirmprofile, die Programme festlegen können: Der Effekt erreicht die Bildschirme nur über ihre Gammatabellen.</translation>
    </message>
    <message>
        <source>Hot Keys</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>&amp;Tenebrix Pro</source>
        <translation>&amp;Tenebrix Pro</translation>
    </message>
    <message>
        <source>&amp;Effects</source>
        <translation>&amp;Effekte</translation>
    </message>
    <message>
        <source>Close anyway</source>
        <translation>Trotzdem schließen</translation>
    </message>
    <message>
        <source>Screen %d</source>
        <translation>Bildschirm %d</translation>
    </message>
    <message>
        <source>, %d</source>
        <translation>, %d</translation>
    </message>
    <message>
        <source>No Screen</source>
        <translation>Kein Bildschirm</translation>
    </message>
    <message>
        <source>Invert Screen On</source>
        <translation>Umkehren an</translation>
    </message>
    <message>
        <source>Invert Screen Off</source>
        <translation>Umkehren aus</translation>
    </message>
    <message>
        <source>Overexposure On</source>
        <translation>Überbelichtung an</translation>
    </message>
    <message>
        <source>Overexposure Off</source>
        <translation>Überbelichtung aus</translation>
    </message>
    <message>
        <source>HDTV Luminance On</source>
        <translation>HDTV-Luminanz an</translation>
    </message>
    <message>
        <source>HDTV Luminance Off</source>
        <translation>HDTV-Luminanz aus</translation>
    </message>
    <message>
        <source>it is larger than an effect document can be</source>
        <translation>sie ist größer, als ein Effektdokument sein kann</translation>
    </message>
    <message>
        <source>it is not a property list</source>
        <translation>sie ist keine Eigenschaftsliste</translation>
    </message>
    <message>
        <source>its property list holds no dictionary</source>
        <translation>ihre Eigenschaftsliste enthält kein Wörterbuch</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1 is not an effect document: %2</source>
        <translation>%1 ist kein Effektdokument: %2</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>not an effect document: %1</source>
        <translation>kein Effektdokument: %1</translation>
    </message>
    <message>
        <source>Tenebrix Pro Overlay</source>
        <translation>Tenebrix Pro – Einblendung</translation>
    </message>
    <message>
        <source>Map</source>
        <translation>Karte</translation>
    </message>
    <message>
        <source>%1°E</source>
        <translation>%1° O</translation>
    </message>
    <message>
        <source>%1°W</source>
        <translation>%1° W</translation>
    </message>
    <message>
        <source>%1°N</source>
        <translation>%1° N</translation>
    </message>
    <message>
        <source>%1°S</source>
        <translation>%1° S</translation>
    </message>
    <message>
        <source>%1 is not set: a hot key needs Ctrl, Alt or Super</source>
        <translation>%1 ist nicht gesetzt: Ein Tastenkürzel braucht Strg, Alt oder Super</translation>
    </message>
    <message>
        <source>%1 is not set: another program uses it</source>
        <translation>%1 ist nicht gesetzt: Ein anderes Programm verwendet es</translation>
    </message>
    <message>
        <source>Tenebrix Pro could not change whether it opens at login.</source>
        <translation>Tenebrix Pro konnte nicht ändern, ob es bei der Anmeldung geöffnet wird.</translation>
    </message>
    <message>
        <source>Color profiles are not being set</source>
        <translation>Farbprofile werden nicht gesetzt</translation>
    </message>
    <message>
        <source>Ctrl</source>
        <translation>Strg</translation>
    </message>
    <message>
        <source>Alt</source>
        <translation>Alt</translation>
    </message>
    <message>
        <source>Shift</source>
        <translation>Umschalt</translation>
    </message>
    <message>
        <source>Super</source>
        <translation>Super</translation>
    </message>
    <message>
        <source>The location service found no position. It may need a network connection; you can also set your location by hand.</source>
        <translation>Der Standortdienst hat keine Position gefunden. Er braucht eventuell eine Netzwerkverbindung; Sie können Ihren Standort auch von Hand festlegen.</translation>
    </message>
    <message>
        <source>Location services are off</source>
        <translation>Die Standortdienste sind aus</translation>
    </message>
    <message>
        <source>Turn on location services in your desktop&apos;s privacy settings (GeoClue), or set your location by hand.</source>
        <translation>Schalten Sie die Standortdienste in den Datenschutzeinstellungen Ihrer Arbeitsumgebung ein (GeoClue) oder legen Sie Ihren Standort von Hand fest.</translation>
    </message>
    <message>
        <source>Clear search</source>
        <translation>Suche leeren</translation>
    </message>
    <message>
        <source>%@ icon</source>
        <translation>Symbol von %@</translation>
    </message>
    <message>
        <source>Version and credits</source>
        <translation>Version und Danksagungen</translation>
    </message>
    <message>
        <source>Choose a location…</source>
        <translation>Standort wählen …</translation>
    </message>
    <message>
        <source>The opened effect has no hot key</source>
        <translation>Der geöffnete Effekt hat kein Tastenkürzel</translation>
    </message>
    <message>
        <source>%1 The effect “%2” was added without it.</source>
        <translation>%1 Der Effekt „%2“ wurde ohne es hinzugefügt.</translation>
    </message>
    <message>
        <source>Remove the effect “%1”?</source>
        <translation>Den Effekt „%1“ entfernen?</translation>
    </message>
    <message>
        <source>Its settings, hot key and schedule go with it. Save it to a file first to keep a copy.</source>
        <translation>Seine Einstellungen, sein Tastenkürzel und sein Zeitplan gehen mit ihm verloren. Speichern Sie ihn zuerst in einer Datei, um eine Kopie zu behalten.</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Entfernen</translation>
    </message>
    <message>
        <source>%1 already switches %2.</source>
        <translation>%1 schaltet bereits %2.</translation>
    </message>
    <message>
        <source>%1 is already the hot key for “%2”.</source>
        <translation>%1 ist bereits das Tastenkürzel für „%2“.</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>&amp;About Tenebrix Pro</source>
        <translation>&amp;Über Tenebrix Pro</translation>
    </message>
    <message>
        <source>&amp;Hot Keys…</source>
        <translation>&amp;Tastenkürzel …</translation>
    </message>
    <message>
        <source>&amp;Close Window</source>
        <translation>Fenster &amp;schließen</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Activate Tenebrix</source>
        <translation>&amp;Tenebrix aktivieren</translation>
    </message>
    <message>
        <source>&amp;Deactivate Tenebrix</source>
        <translation>&amp;Tenebrix deaktivieren</translation>
    </message>
    <message>
        <source>The profile service refused to set the displays&apos; color profiles. A service of another Tenebrix Pro installation may be running. The effect still shows on the displays.</source>
        <translation>Der Profildienst hat das Setzen der Farbprofile der Bildschirme abgelehnt. Möglicherweise läuft der Dienst einer anderen Tenebrix-Pro-Installation. Der Effekt ist auf den Bildschirmen weiterhin zu sehen.</translation>
    </message>
    <message>
        <source>The profile service cannot be reached (%1). The effect still shows on the displays.</source>
        <translation>Der Profildienst ist nicht erreichbar (%1). Der Effekt ist auf den Bildschirmen weiterhin zu sehen.</translation>
    </message>
    <message>
        <source>S&amp;witch Effect On</source>
        <translation>Effekt e&amp;inschalten</translation>
    </message>
    <message>
        <source>Switch Effect O&amp;ff</source>
        <translation>Effekt &amp;ausschalten</translation>
    </message>
    <message>
        <source>&amp;Rename Effect</source>
        <translation>Effekt u&amp;mbenennen</translation>
    </message>
    <message>
        <source>D&amp;uplicate Effect</source>
        <translation>Effekt &amp;duplizieren</translation>
    </message>
    <message>
        <source>Re&amp;move Effect</source>
        <translation>Effekt &amp;entfernen</translation>
    </message>
    <message>
        <source>&amp;Save Effect…</source>
        <translation>Effekt &amp;speichern …</translation>
    </message>
    <message>
        <source>&amp;New Effect</source>
        <translation>&amp;Neuer Effekt</translation>
    </message>
    <message>
        <source>&amp;Open Effect…</source>
        <translation>Effekt ö&amp;ffnen …</translation>
    </message>
    <message>
        <source>GNOME Night Light is on. It sets the same display gamma tables as Tenebrix Pro, so the two will fight over them and the screen may flicker. Switch Night Light off (Settings, Displays, Night Light) while you use Tenebrix Pro.</source>
        <translation>GNOMEs Nachtlicht ist eingeschaltet. Es setzt dieselben Gammatabellen der Bildschirme wie Tenebrix Pro, sodass sich beide darum streiten und der Bildschirm flackern kann. Schalten Sie das Nachtlicht aus (Einstellungen, Bildschirme, Nachtlicht), solange Sie Tenebrix Pro verwenden.</translation>
    </message>
    <message>
        <source>this desktop does not let programs change display gamma tables: GNOME&apos;s display service (org.gnome.Mutter.DisplayConfig) has no SetCrtcGamma in this release</source>
        <translation>diese Arbeitsumgebung lässt Programme die Gammatabellen der Bildschirme nicht ändern: GNOMEs Anzeigedienst (org.gnome.Mutter.DisplayConfig) hat in dieser Version kein SetCrtcGamma</translation>
    </message>
    <message>
        <source>this desktop does not let programs change display gamma tables: the session bus has no GNOME display service (org.gnome.Mutter.DisplayConfig)</source>
        <translation>diese Arbeitsumgebung lässt Programme die Gammatabellen der Bildschirme nicht ändern: Auf dem Sitzungsbus gibt es keinen GNOME-Anzeigedienst (org.gnome.Mutter.DisplayConfig)</translation>
    </message>
    <message>
        <source>GNOME&apos;s display service refused its gamma table (%1)</source>
        <translation>GNOMEs Anzeigedienst hat seine Gammatabelle abgelehnt (%1)</translation>
    </message>
    <message>
        <source>GNOME gives it no gamma table (as in a nested or virtual session)</source>
        <translation>GNOME gibt ihm keine Gammatabelle (wie in einer verschachtelten oder virtuellen Sitzung)</translation>
    </message>
    <message>
        <source>cannot connect to the Wayland compositor &quot;%1&quot;</source>
        <translation>keine Verbindung zum Wayland-Compositor „%1“</translation>
    </message>
    <message>
        <source>the Wayland compositor &quot;%1&quot; did not answer</source>
        <translation>der Wayland-Compositor „%1“ hat nicht geantwortet</translation>
    </message>
    <message>
        <source>the Wayland compositor &quot;%1&quot; does not let programs change display gamma tables: it offers no wlroots gamma control</source>
        <translation>der Wayland-Compositor „%1“ lässt Programme die Gammatabellen der Bildschirme nicht ändern: Er bietet keine wlroots-Gammasteuerung</translation>
    </message>
    <message>
        <source>the compositor refused gamma control: another program, such as a night-light tool, controls this display&apos;s colours, or the display has no gamma table</source>
        <translation>der Compositor hat die Gammasteuerung verweigert: Ein anderes Programm, etwa ein Nachtlicht-Werkzeug, steuert die Farben dieses Bildschirms, oder der Bildschirm hat keine Gammatabelle</translation>
    </message>
    <message>
        <source>its CRTC has no gamma table</source>
        <translation>sein CRTC hat keine Gammatabelle</translation>
    </message>
    <message>
        <source>the X server refused its gamma table; another program, such as a night-light tool, may control this display&apos;s colours</source>
        <translation>der X-Server hat seine Gammatabelle abgelehnt; womöglich steuert ein anderes Programm, etwa ein Nachtlicht-Werkzeug, die Farben dieses Bildschirms</translation>
    </message>
</context>
<context>
    <name>QVFluxCheck</name>
    <message>
        <source>%@ is present on this computer.</source>
        <translation>%@ ist auf diesem Rechner vorhanden.</translation>
    </message>
    <message>
        <source>[%1$@ installed, might interfer %2$@.]</source>
        <translation>%2$@ verändert ebenfalls die Farben Ihrer Bildschirme. Laufen beide, heben sie gegenseitig ihre Änderungen auf: Beenden Sie %2$@ oder lassen Sie es ausgeschaltet, solange Sie %1$@ verwenden.</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Fortfahren</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
</context>
<context>
    <name>QVWebStoreUpdate</name>
    <message>
        <source>The updater failed to start.</source>
        <translation>Die Aktualisierung konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>Current update feed:</source>
        <translation>Aktuelle Aktualisierungsquelle:</translation>
    </message>
    <message>
        <source>You will get only stable updates after this change. If you must downgrade to the previous stable release, download and reinstall the application from the website.</source>
        <translation>Nach dieser Änderung erhalten Sie nur noch stabile Aktualisierungen. Wenn Sie zur vorigen stabilen Version zurückkehren müssen, laden Sie deren Paket von der Website herunter und installieren Sie es.</translation>
    </message>
    <message>
        <source>Return to the feed for stable updates?</source>
        <translation>Zur Quelle für stabile Aktualisierungen zurückkehren?</translation>
    </message>
    <message>
        <source>Switch to Stable Updates</source>
        <translation>Zu stabilen Aktualisierungen wechseln</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Update Error!</source>
        <translation>Fehler bei der Aktualisierung!</translation>
    </message>
    <message>
        <source>An error occurred in retrieving update information. Please try again later.</source>
        <translation>Beim Abrufen der Aktualisierungsinformationen ist ein Fehler aufgetreten. Bitte versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>You&apos;re up to date!</source>
        <translation>Sie sind auf dem neuesten Stand!</translation>
    </message>
    <message>
        <source>%@ %@ is currently the newest version available.</source>
        <translation>%@ %@ ist die neueste verfügbare Version.</translation>
    </message>
    <message>
        <source>Software Update</source>
        <translation>Aktualisierung</translation>
    </message>
    <message>
        <source>Checking for updates…</source>
        <translation>Nach Aktualisierungen wird gesucht …</translation>
    </message>
    <message>
        <source>A new version of %@ is available!</source>
        <translation>Eine neue Version von %@ ist verfügbar!</translation>
    </message>
    <message>
        <source>%1$@ %2$@ is now available—you have %3$@. Would you like to visit the download page?</source>
        <translation>%1$@ %2$@ ist verfügbar – Sie haben %3$@. Möchten Sie die Download-Seite besuchen?</translation>
    </message>
    <message>
        <source>Release Notes</source>
        <translation>Versionshinweise</translation>
    </message>
    <message>
        <source>Release Notes:</source>
        <translation>Versionshinweise:</translation>
    </message>
    <message>
        <source>Remind Me Later</source>
        <translation>Später erinnern</translation>
    </message>
    <message>
        <source>Visit Download Page</source>
        <translation>Download-Seite besuchen</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Check for &amp;Updates…</source>
        <translation>Nach &amp;Aktualisierungen suchen …</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Aktualisierungen</translation>
    </message>
    <message>
        <source>&amp;Automatically check for updates</source>
        <translation>&amp;Automatisch nach Aktualisierungen suchen</translation>
    </message>
    <message>
        <source>&amp;Check Now</source>
        <translation>&amp;Jetzt suchen</translation>
    </message>
    <message>
        <source>Return to &amp;Stable Updates…</source>
        <translation>Zu &amp;stabilen Aktualisierungen zurückkehren …</translation>
    </message>
</context>
<context>
    <name>TXHotKeyPreferences</name>
    <message>
        <source>Hot Keys</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>These keys act on the effect switched on last, from anywhere. Click a field and type the combination.</source>
        <translation>Diese Tasten wirken überall auf den zuletzt eingeschalteten Effekt. Klicken Sie in ein Feld und drücken Sie die Tastenkombination.</translation>
    </message>
    <message>
        <source>Hot key: Dim darker</source>
        <translation>Tastenkürzel: Dunkler</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Clear the hot key: Dim darker</source>
        <translation>Tastenkürzel leeren: Dunkler</translation>
    </message>
    <message>
        <source>Hot key: Dim brighter</source>
        <translation>Tastenkürzel: Heller</translation>
    </message>
    <message>
        <source>Clear the hot key: Dim brighter</source>
        <translation>Tastenkürzel leeren: Heller</translation>
    </message>
    <message>
        <source>Hot key: Tint less vivid</source>
        <translation>Tastenkürzel: Tönung schwächer</translation>
    </message>
    <message>
        <source>Clear the hot key: Tint less vivid</source>
        <translation>Tastenkürzel leeren: Tönung schwächer</translation>
    </message>
    <message>
        <source>Hot key: Tint more vivid</source>
        <translation>Tastenkürzel: Tönung stärker</translation>
    </message>
    <message>
        <source>Clear the hot key: Tint more vivid</source>
        <translation>Tastenkürzel leeren: Tönung stärker</translation>
    </message>
    <message>
        <source>Hot key: Shift the tint&apos;s hue left</source>
        <translation>Tastenkürzel: Farbton der Tönung nach links</translation>
    </message>
    <message>
        <source>Clear the hot key: Shift the tint&apos;s hue left</source>
        <translation>Tastenkürzel leeren: Farbton der Tönung nach links</translation>
    </message>
    <message>
        <source>Hot key: Shift the tint&apos;s hue right</source>
        <translation>Tastenkürzel: Farbton der Tönung nach rechts</translation>
    </message>
    <message>
        <source>Clear the hot key: Shift the tint&apos;s hue right</source>
        <translation>Tastenkürzel leeren: Farbton der Tönung nach rechts</translation>
    </message>
    <message>
        <source>Hot key: Invert on or off</source>
        <translation>Tastenkürzel: Umkehren ein/aus</translation>
    </message>
    <message>
        <source>Clear the hot key: Invert on or off</source>
        <translation>Tastenkürzel leeren: Umkehren ein/aus</translation>
    </message>
    <message>
        <source>Hot key: Overexposure on or off</source>
        <translation>Tastenkürzel: Überbelichtung ein/aus</translation>
    </message>
    <message>
        <source>Clear the hot key: Overexposure on or off</source>
        <translation>Tastenkürzel leeren: Überbelichtung ein/aus</translation>
    </message>
    <message>
        <source>Hot key: HDTV luminance on or off</source>
        <translation>Tastenkürzel: HDTV-Luminanz ein/aus</translation>
    </message>
    <message>
        <source>Clear the hot key: HDTV luminance on or off</source>
        <translation>Tastenkürzel leeren: HDTV-Luminanz ein/aus</translation>
    </message>
    <message>
        <source>Effects</source>
        <translation>Effekte</translation>
    </message>
    <message>
        <source>Hot key: Cycle through the active effects</source>
        <translation>Tastenkürzel: Durch die aktiven Effekte wechseln</translation>
    </message>
    <message>
        <source>Clear the hot key: Cycle through the active effects</source>
        <translation>Tastenkürzel leeren: Durch die aktiven Effekte wechseln</translation>
    </message>
    <message>
        <source>Dim &amp;darker:</source>
        <translation>&amp;Dunkler:</translation>
    </message>
    <message>
        <source>Dim &amp;brighter:</source>
        <translation>&amp;Heller:</translation>
    </message>
    <message>
        <source>Tint &amp;less vivid:</source>
        <translation>Tönung &amp;schwächer:</translation>
    </message>
    <message>
        <source>Tint &amp;more vivid:</source>
        <translation>Tönung s&amp;tärker:</translation>
    </message>
    <message>
        <source>Shift the tint&apos;s hue le&amp;ft:</source>
        <translation>Farbton der Tönung nach &amp;links:</translation>
    </message>
    <message>
        <source>Shift the tint&apos;s hue &amp;right:</source>
        <translation>Farbton der Tönung nach &amp;rechts:</translation>
    </message>
    <message>
        <source>&amp;Invert on or off:</source>
        <translation>&amp;Umkehren ein/aus:</translation>
    </message>
    <message>
        <source>&amp;Overexposure on or off:</source>
        <translation>Ü&amp;berbelichtung ein/aus:</translation>
    </message>
    <message>
        <source>&amp;HDTV luminance on or off:</source>
        <translation>HDTV-Lu&amp;minanz ein/aus:</translation>
    </message>
    <message>
        <source>&amp;Cycle through the active effects:</source>
        <translation>Durch die &amp;aktiven Effekte wechseln:</translation>
    </message>
</context>
<context>
    <name>TXLocationSheet</name>
    <message>
        <source>Location</source>
        <translation>Standort</translation>
    </message>
    <message>
        <source>Location for sunrise and sunset</source>
        <translation>Standort für Sonnenauf- und -untergang</translation>
    </message>
    <message>
        <source>Sunrise and sunset are computed for this place. Search for it, drag the pin, click on the map or type its coordinates.</source>
        <translation>Sonnenauf- und -untergang werden für diesen Ort berechnet. Suchen Sie ihn, ziehen Sie die Markierung, klicken Sie auf die Karte oder geben Sie seine Koordinaten ein.</translation>
    </message>
    <message>
        <source>Search for a place</source>
        <translation>Nach einem Ort suchen</translation>
    </message>
    <message>
        <source>Search for a city or town</source>
        <translation>Nach einer Stadt oder Gemeinde suchen</translation>
    </message>
    <message>
        <source>Current Location</source>
        <translation>Aktueller Standort</translation>
    </message>
    <message>
        <source>Find my current location</source>
        <translation>Meinen aktuellen Standort ermitteln</translation>
    </message>
    <message>
        <source>Map</source>
        <translation>Karte</translation>
    </message>
    <message>
        <source>&amp;Latitude:</source>
        <translation>&amp;Breitengrad:</translation>
    </message>
    <message>
        <source>Latitude in degrees, north positive</source>
        <translation>Breitengrad in Grad, Norden positiv</translation>
    </message>
    <message>
        <source>L&amp;ongitude:</source>
        <translation>&amp;Längengrad:</translation>
    </message>
    <message>
        <source>Longitude in degrees, east positive</source>
        <translation>Längengrad in Grad, Osten positiv</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Places found</source>
        <translation>Gefundene Orte</translation>
    </message>
</context>
<context>
    <name>TenebrixPreferencePanel</name>
    <message>
        <source>Tenebrix Pro Preferences</source>
        <translation>Tenebrix Pro – Einstellungen</translation>
    </message>
    <message>
        <source>Effects</source>
        <translation>Effekte</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>Add an effect</source>
        <translation>Einen Effekt hinzufügen</translation>
    </message>
    <message>
        <source>Add Effect</source>
        <translation>Effekt hinzufügen</translation>
    </message>
    <message>
        <source>−</source>
        <translation>−</translation>
    </message>
    <message>
        <source>Remove the effect</source>
        <translation>Den Effekt entfernen</translation>
    </message>
    <message>
        <source>Remove Effect</source>
        <translation>Effekt entfernen</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>Duplizieren</translation>
    </message>
    <message>
        <source>Duplicate Effect</source>
        <translation>Effekt duplizieren</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>Rename Effect</source>
        <translation>Effekt umbenennen</translation>
    </message>
    <message>
        <source>Save…</source>
        <translation>Speichern …</translation>
    </message>
    <message>
        <source>Save the effect to a file</source>
        <translation>Den Effekt in einer Datei speichern</translation>
    </message>
    <message>
        <source>Save Effect</source>
        <translation>Effekt speichern</translation>
    </message>
    <message>
        <source>Open…</source>
        <translation>Öffnen …</translation>
    </message>
    <message>
        <source>Add an effect from a file</source>
        <translation>Einen Effekt aus einer Datei hinzufügen</translation>
    </message>
    <message>
        <source>Open Effect</source>
        <translation>Effekt öffnen</translation>
    </message>
    <message>
        <source>Choose an effect in the list to edit it.</source>
        <translation>Wählen Sie einen Effekt in der Liste, um ihn zu bearbeiten.</translation>
    </message>
    <message>
        <source>Dim level</source>
        <translation>Abdunklungsgrad</translation>
    </message>
    <message>
        <source>Tint</source>
        <translation>Tönung</translation>
    </message>
    <message>
        <source>Tint vividness</source>
        <translation>Intensität der Tönung</translation>
    </message>
    <message>
        <source>Hue</source>
        <translation>Farbton</translation>
    </message>
    <message>
        <source>Tint hue</source>
        <translation>Farbton der Tönung</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>Blau</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>Rot</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>Grün</translation>
    </message>
    <message>
        <source>Transfer curves of the effect</source>
        <translation>Übertragungskurven des Effekts</translation>
    </message>
    <message>
        <source>&amp;Screens:</source>
        <translation>&amp;Bildschirme:</translation>
    </message>
    <message>
        <source>Affected screens</source>
        <translation>Betroffene Bildschirme</translation>
    </message>
    <message>
        <source>Switch off the other screens&apos; effects</source>
        <translation>Effekte der anderen Bildschirme ausschalten</translation>
    </message>
    <message>
        <source>Hot key of the effect</source>
        <translation>Tastenkürzel des Effekts</translation>
    </message>
    <message>
        <source>Type a key combination</source>
        <translation>Tastenkombination drücken</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Clear the hot key</source>
        <translation>Das Tastenkürzel leeren</translation>
    </message>
    <message>
        <source>Switch &amp;on:</source>
        <translation>Ein&amp;schalten:</translation>
    </message>
    <message>
        <source>When the effect switches on</source>
        <translation>Wann sich der Effekt einschaltet</translation>
    </message>
    <message>
        <source>Time the effect switches on</source>
        <translation>Uhrzeit, zu der sich der Effekt einschaltet</translation>
    </message>
    <message>
        <source>Switch o&amp;ff:</source>
        <translation>A&amp;usschalten:</translation>
    </message>
    <message>
        <source>When the effect switches off</source>
        <translation>Wann sich der Effekt ausschaltet</translation>
    </message>
    <message>
        <source>Time the effect switches off</source>
        <translation>Uhrzeit, zu der sich der Effekt ausschaltet</translation>
    </message>
    <message>
        <source>Location:</source>
        <translation>Standort:</translation>
    </message>
    <message>
        <source>Location used for sunrise and sunset</source>
        <translation>Standort für Sonnenauf- und -untergang</translation>
    </message>
    <message>
        <source>Choose the location for sunrise and sunset</source>
        <translation>Den Standort für Sonnenauf- und -untergang wählen</translation>
    </message>
    <message>
        <source>Fade by &amp;hand:</source>
        <translation>Überblenden von &amp;Hand:</translation>
    </message>
    <message>
        <source>Fade duration when switched by hand, in seconds</source>
        <translation>Dauer der Überblendung beim Schalten von Hand, in Sekunden</translation>
    </message>
    <message>
        <source>Fade duration when switched by the schedule, in seconds</source>
        <translation>Dauer der Überblendung beim Schalten nach Zeitplan, in Sekunden</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Tenebrix Pro is &amp;active</source>
        <translation>Tenebrix Pro ist &amp;aktiv</translation>
    </message>
    <message>
        <source>Activate at &amp;launch</source>
        <translation>Beim Start akti&amp;vieren</translation>
    </message>
    <message>
        <source>&amp;Continuously apply</source>
        <translation>&amp;Laufend neu anwenden</translation>
    </message>
    <message>
        <source>Deactivate while the screen sa&amp;ver runs</source>
        <translation>Bei Bildschirmschoner &amp;deaktivieren</translation>
    </message>
    <message>
        <source>Apply to color &amp;profile</source>
        <translation>Auf das Farb&amp;profil anwenden</translation>
    </message>
    <message>
        <source>Applying the color profile</source>
        <translation>Anwenden auf das Farbprofil</translation>
    </message>
    <message>
        <source>Also writes the effect into each display&apos;s color profile, so that other color tools see it.</source>
        <translation>Schreibt den Effekt auch in das Farbprofil jedes Bildschirms, damit andere Farbwerkzeuge ihn sehen.</translation>
    </message>
    <message>
        <source>Presence:</source>
        <translation>Anzeige:</translation>
    </message>
    <message>
        <source>The tray icon is always there; this says whether the program also shows in the taskbar</source>
        <translation>Das Symbol im Infobereich ist immer da; hier legen Sie fest, ob das Programm auch in der Taskleiste erscheint</translation>
    </message>
    <message>
        <source>Show in the taskbar</source>
        <translation>In der Taskleiste zeigen</translation>
    </message>
    <message>
        <source>Show in the tray</source>
        <translation>Im Infobereich zeigen</translation>
    </message>
    <message>
        <source>A panel on the screen tells what a hot key just did</source>
        <translation>Eine Einblendung auf dem Bildschirm zeigt, was ein Tastenkürzel gerade bewirkt hat</translation>
    </message>
    <message>
        <source>Open at lo&amp;gin</source>
        <translation>Bei der Anmeldun&amp;g öffnen</translation>
    </message>
    <message>
        <source>Start Tenebrix Pro when you log in to your desktop</source>
        <translation>Tenebrix Pro starten, wenn Sie sich an Ihrer Arbeitsumgebung anmelden</translation>
    </message>
    <message>
        <source>&amp;Updates…</source>
        <translation>Aktual&amp;isierungen …</translation>
    </message>
    <message>
        <source>Software update settings</source>
        <translation>Einstellungen für Aktualisierungen</translation>
    </message>
    <message>
        <source>Hot &amp;Keys…</source>
        <translation>Tastenkü&amp;rzel …</translation>
    </message>
    <message>
        <source>Adjustment hot keys</source>
        <translation>Tastenkürzel für Anpassungen</translation>
    </message>
    <message>
        <source>&amp;Invert colors</source>
        <translation>&amp;Farben umkehren</translation>
    </message>
    <message>
        <source>Overe&amp;xposure</source>
        <translation>Überbeli&amp;chtung</translation>
    </message>
    <message>
        <source>HDTV lu&amp;minance (video range)</source>
        <translation>HDTV-Lu&amp;minanz (Videobereich)</translation>
    </message>
    <message>
        <source>&amp;Dim</source>
        <translation>Abdun&amp;keln</translation>
    </message>
    <message>
        <source>Hot ke&amp;y:</source>
        <translation>Taste&amp;nkürzel:</translation>
    </message>
    <message>
        <source>Choose Locatio&amp;n…</source>
        <translation>&amp;Ort wählen …</translation>
    </message>
    <message>
        <source>Fade &amp;by schedule:</source>
        <translation>Überblenden nach &amp;Zeitplan:</translation>
    </message>
    <message>
        <source>Show &amp;what hot keys change</source>
        <translation>Anzeigen, was Tastenkürzel be&amp;wirken</translation>
    </message>
</context>
</TS>
