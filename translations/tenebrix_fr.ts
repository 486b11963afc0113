<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>EffectCell</name>
    <message>
        <source>Effect on</source>
        <translation>Effet activé</translation>
    </message>
    <message>
        <source>Switch this effect on or off</source>
        <translation>Activer ou désactiver cet effet</translation>
    </message>
    <message>
        <source>Effect name</source>
        <translation>Nom de l’effet</translation>
    </message>
</context>
<context>
    <name>Localizable</name>
    <message>
        <source>“%@” is not a Tenebrix effect; nothing was added.</source>
        <translation>«&#xa0;%@&#xa0;» n’est pas un effet Tenebrix&#x202f;; rien n’a été ajouté.</translation>
    </message>
    <message>
        <source>This desktop gives programs no global hot keys: bind keys in your compositor to tenebrixctl commands instead (see the README).</source>
        <translation>Cet environnement de bureau n’accorde pas de raccourcis globaux aux programmes&#xa0;: associez plutôt des touches à des commandes tenebrixctl dans votre compositeur (voir le README).</translation>
    </message>
    <message>
        <source>Tenebrix Pro cannot change your displays in this session</source>
        <translation>Tenebrix Pro ne peut pas modifier vos écrans dans cette session</translation>
    </message>
    <message>
        <source>This is a Wayland session, but Tenebrix Pro is using X11 gamma tables, which reach Xwayland here and not your displays: effects will have no visible result. On GNOME and on compositors with wlroots gamma control (sway, Hyprland and others) Tenebrix Pro changes your displays when started without --display-server x11; elsewhere, log in to an X11 session.</source>
        <translation>Ceci est une session Wayland, mais Tenebrix Pro utilise les tables gamma de X11, qui atteignent ici Xwayland et non vos écrans&#xa0;: les effets resteront invisibles. Sous GNOME et avec les compositeurs dotés du contrôle gamma de wlroots (sway, Hyprland et d’autres), Tenebrix Pro modifie vos écrans s’il est lancé sans --display-server x11&#x202f;; ailleurs, ouvrez une session X11.</translation>
    </message>
    <message>
        <source>A display refused the effect</source>
        <translation>Un écran a refusé l’effet</translation>
    </message>
    <message>
        <source>%1 does not show the effect: %2.</source>
        <translation>%1 n’affiche pas l’effet : %2.</translation>
    </message>
    <message>
        <source>Night Light and Tenebrix Pro will fight over your displays</source>
        <translation>Éclairage nocturne et Tenebrix Pro vont se disputer vos écrans</translation>
    </message>
    <message>
        <source>Deactivate Tenebrix</source>
        <translation>Désactiver Tenebrix</translation>
    </message>
    <message>
        <source>Activate Tenebrix</source>
        <translation>Activer Tenebrix</translation>
    </message>
    <message>
        <source>No effect has been chosen.</source>
        <translation>Aucune transformation n’est choisie.</translation>
    </message>
    <message>
        <source>You should check at least one box in the preference panel relating to the screen effect, or Tenebrix Pro will have no visible effect on your screen.</source>
        <translation>Cochez au moins une transformation de l’effet dans la fenêtre des préférences, sinon Tenebrix Pro ne changera pas l’aspect de votre écran.</translation>
    </message>
    <message>
        <source>Open preferences...</source>
        <translation>Ouvrir les préférences…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Tenebrix Pro could not read its settings</source>
        <translation>Tenebrix Pro n’a pas pu lire ses réglages</translation>
    </message>
    <message>
        <source>Preferences…</source>
        <translation>Préférences…</translation>
    </message>
    <message>
        <source>About Tenebrix Pro</source>
        <translation>À propos de Tenebrix Pro</translation>
    </message>
    <message>
        <source>Quit Tenebrix Pro</source>
        <translation>Quitter Tenebrix Pro</translation>
    </message>
    <message>
        <source>Effect Off</source>
        <translation>Effet désactivé</translation>
    </message>
    <message>
        <source>Effect On</source>
        <translation>Effet activé</translation>
    </message>
    <message>
        <source>Dimming</source>
        <translation>Assombrissement</translation>
    </message>
    <message>
        <source>Vividness</source>
        <translation>Intensité</translation>
    </message>
    <message>
        <source>Hue</source>
        <translation>Teinte</translation>
    </message>
    <message>
        <source>Tint</source>
        <translation>Coloration</translation>
    </message>
    <message>
        <source>Dim</source>
        <translation>Assombrir</translation>
    </message>
    <message>
        <source>New Effect</source>
        <translation>Nouvel effet</translation>
    </message>
    <message>
        <source>Default Effect</source>
        <translation>Effet par défaut</translation>
    </message>
    <message>
        <source>%@ copy</source>
        <translation>%@ copie</translation>
    </message>
    <message>
        <source>HDTV Lum.</source>
        <translation>Lum. HDTV</translation>
    </message>
    <message>
        <source>Overexposure</source>
        <translation>Surexposition</translation>
    </message>
    <message>
        <source>Invert</source>
        <translation>Inverser</translation>
    </message>
    <message>
        <source>The list of places is empty.</source>
        <translation>La liste des lieux est vide.</translation>
    </message>
    <message>
        <source>No place called “%@” was found.</source>
        <translation>Aucun lieu nommé «&#xa0;%@&#xa0;» n’a été trouvé.</translation>
    </message>
    <message>
        <source>Cannot get your location for sunrise and sunset</source>
        <translation>Impossible de déterminer votre position pour le lever et le coucher du soleil</translation>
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
        <translation>Choisir le lieu…</translation>
    </message>
    <message>
        <source>All Screens</source>
        <translation>Tous les écrans</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Aucun</translation>
    </message>
    <message>
        <source>About %@</source>
        <translation>À propos de %@</translation>
    </message>
    <message>
        <source>No Sunrise</source>
        <translation>Pas de lever du soleil</translation>
    </message>
    <message>
        <source>No Sunset</source>
        <translation>Pas de coucher du soleil</translation>
    </message>
    <message>
        <source>No Effect</source>
        <translation>Aucune transformation</translation>
    </message>
    <message>
        <source>, </source>
        <translation>, </translation>
    </message>
    <message>
        <source>No Hot Key</source>
        <translation>Aucun raccourci</translation>
    </message>
    <message>
        <source>Clear Others</source>
        <translation>Autres désactivés</translation>
    </message>
    <message>
        <source>Effect on: %@</source>
        <translation>Effet activé&#xa0;: %@</translation>
    </message>
    <message>
        <source>Tenebrix effects (*.%1)</source>
        <translation>Effets Tenebrix (*.%1)</translation>
    </message>
    <message>
        <source>Save Effect</source>
        <translation>Enregistrer l’effet</translation>
    </message>
    <message>
        <source>Saving failed</source>
        <translation>Échec de l’enregistrement</translation>
    </message>
    <message>
        <source>Could not save settings at this location.</source>
        <translation>Impossible d’enregistrer les réglages à cet emplacement.</translation>
    </message>
    <message>
        <source>Open Effect</source>
        <translation>Ouvrir un effet</translation>
    </message>
    <message>
        <source>The file is not an effect.</source>
        <translation>Le fichier n’est pas un effet.</translation>
    </message>
    <message>
        <source>Not Scheduled</source>
        <translation>Non programmé</translation>
    </message>
    <message>
        <source>At a Time</source>
        <translation>À une heure donnée</translation>
    </message>
    <message>
        <source>At Sunrise</source>
        <translation>Au lever du soleil</translation>
    </message>
    <message>
        <source>At Sunset</source>
        <translation>Au coucher du soleil</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Inconnu</translation>
    </message>
    <message>
        <source>Show in Dock</source>
        <translation>Afficher dans la barre des tâches</translation>
    </message>
    <message>
        <source>Show in menu bar</source>
        <translation>Afficher dans la zone de notification</translation>
    </message>
    <message>
        <source>Launch at login is more reliable when Tenebrix Pro is located in the Applications folder.</source>
        <translation>Le lancement à la connexion est plus fiable si Tenebrix Pro est installé dans un dossier système comme /usr ou /usr/local.</translation>
    </message>
    <message>
        <source>If the app is not launching at next login, try moving it to the Applications folder.</source>
        <translation>Si Tenebrix Pro ne démarre pas à votre prochaine connexion, installez-le dans /usr ou /usr/local, ou vérifiez les réglages de démarrage automatique de votre bureau.</translation>
    </message>
    <message>
        <source>Effects are on</source>
        <translation>Les effets sont activés</translation>
    </message>
    <message>
        <source>Effects are off</source>
        <translation>Les effets sont désactivés</translation>
    </message>
    <message>
        <source>This desktop has no display profiles that programs can set: the effect reaches the displays through their gamma tables only.</source>
        <translation>Cet environnement de bureau n’a pas de profils d’écran que les programmes puissent définir&#xa0;: l’effet n’atteint les écrans que par leurs tables gamma.</translation>
    </message>
    <message>
        <source>Hot Keys</source>
        <translation>Raccourcis clavier</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Terminé</translation>
    </message>
    <message>
        <source>&amp;Tenebrix Pro</source>
        <translation>&amp;Tenebrix Pro</translation>
    </message>
    <message>
        <source>&amp;Effects</source>
        <translation>&amp;Effets</translation>
    </message>
    <message>
        <source>Close anyway</source>
        <translation>Fermer quand même</translation>
    </message>
    <message>
        <source>Screen %d</source>
        <translation>Écran %d</translation>
    </message>
    <message>
        <source>, %d</source>
        <translation>, %d</translation>
    </message>
    <message>
        <source>No Screen</source>
        <translation>Aucun écran</translation>
    </message>
    <message>
        <source>Invert Screen On</source>
        <translation>Inversion activée</translation>
    </message>
    <message>
        <source>Invert Screen Off</source>
        <translation>Inversion désactivée</translation>
    </message>
    <message>
        <source>Overexposure On</source>
        <translation>Surexposition activée</translation>
    </message>
    <message>
        <source>Overexposure Off</source>
        <translation>Surexposition désactivée</translation>
    </message>
    <message>
        <source>HDTV Luminance On</source>
        <translation>Luminance HDTV activée</translation>
    </message>
    <message>
        <source>HDTV Luminance Off</source>
        <translation>Luminance HDTV désactivée</translation>
    </message>
    <message>
        <source>it is larger than an effect document can be</source>
        <translation>il est plus grand qu’un document d’effet ne peut l’être</translation>
    </message>
    <message>
        <source>it is not a property list</source>
        <translation>ce n’est pas une liste de propriétés</translation>
    </message>
    <message>
        <source>its property list holds no dictionary</source>
        <translation>sa liste de propriétés ne contient aucun dictionnaire</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>impossible de lire %1&#xa0;: %2</translation>
    </message>
    <message>
        <source>%1 is not an effect document: %2</source>
        <translation>%1 n’est pas un document d’effet&#xa0;: %2</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>impossible d’écrire %1&#xa0;: %2</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>not an effect document: %1</source>
        <translation>ce n’est pas un document d’effet&#xa0;: %1</translation>
    </message>
    <message>
        <source>Tenebrix Pro Overlay</source>
        <translation>Tenebrix Pro – Panneau</translation>
    </message>
    <message>
        <source>Map</source>
        <translation>Carte</translation>
    </message>
    <message>
        <source>%1°E</source>
        <translation>%1° E</translation>
    </message>
    <message>
        <source>%1°W</source>
        <translation>%1° O</translation>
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
        <translation>%1 n’est pas défini&#xa0;: un raccourci doit comporter Ctrl, Alt ou Super</translation>
    </message>
    <message>
        <source>%1 is not set: another program uses it</source>
        <translation>%1 n’est pas défini&#xa0;: un autre programme l’utilise</translation>
    </message>
    <message>
        <source>Tenebrix Pro could not change whether it opens at login.</source>
        <translation>Tenebrix Pro n’a pas pu changer son lancement à la connexion.</translation>
    </message>
    <message>
        <source>Color profiles are not being set</source>
        <translation>Les profils de couleur ne sont pas définis</translation>
    </message>
    <message>
        <source>Ctrl</source>
        <translation>Ctrl</translation>
    </message>
    <message>
        <source>Alt</source>
        <translation>Alt</translation>
    </message>
    <message>
        <source>Shift</source>
        <translation>Maj</translation>
    </message>
    <message>
        <source>Super</source>
        <translation>Super</translation>
    </message>
    <message>
        <source>The location service found no position. It may need a network connection; you can also set your location by hand.</source>
        <translation>Le service de localisation n’a trouvé aucune position. Il lui faut peut-être une connexion réseau&#x202f;; vous pouvez aussi indiquer votre position à la main.</translation>
    </message>
    <message>
        <source>Location services are off</source>
        <translation>Les services de localisation sont désactivés</translation>
    </message>
    <message>
        <source>Turn on location services in your desktop&apos;s privacy settings (GeoClue), or set your location by hand.</source>
        <translation>Activez les services de localisation dans les paramètres de confidentialité de votre bureau (GeoClue), ou indiquez votre position à la main.</translation>
    </message>
    <message>
        <source>Clear search</source>
        <translation>Effacer la recherche</translation>
    </message>
    <message>
        <source>%@ icon</source>
        <translation>Icône de %@</translation>
    </message>
    <message>
        <source>Version and credits</source>
        <translation>Version et remerciements</translation>
    </message>
    <message>
        <source>Choose a location…</source>
        <translation>Choisir un lieu…</translation>
    </message>
    <message>
        <source>The opened effect has no hot key</source>
        <translation>L’effet ouvert n’a pas de raccourci</translation>
    </message>
    <message>
        <source>%1 The effect “%2” was added without it.</source>
        <translation>%1 L’effet «&#xa0;%2&#xa0;» a été ajouté sans lui.</translation>
    </message>
    <message>
        <source>Remove the effect “%1”?</source>
        <translation>Supprimer l’effet «&#xa0;%1&#xa0;»&#x202f;?</translation>
    </message>
    <message>
        <source>Its settings, hot key and schedule go with it. Save it to a file first to keep a copy.</source>
        <translation>Ses réglages, son raccourci et sa programmation disparaissent avec lui. Enregistrez-le d’abord dans un fichier pour en garder une copie.</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Supprimer</translation>
    </message>
    <message>
        <source>%1 already switches %2.</source>
        <translation>%1 active déjà %2.</translation>
    </message>
    <message>
        <source>%1 is already the hot key for “%2”.</source>
        <translation>%1 est déjà le raccourci de «&#xa0;%2&#xa0;».</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Préférences</translation>
    </message>
    <message>
        <source>&amp;About Tenebrix Pro</source>
        <translation>À &amp;propos de Tenebrix Pro</translation>
    </message>
    <message>
        <source>&amp;Hot Keys…</source>
        <translation>&amp;Raccourcis clavier…</translation>
    </message>
    <message>
        <source>&amp;Close Window</source>
        <translation>&amp;Fermer la fenêtre</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>&amp;Activate Tenebrix</source>
        <translation>&amp;Activer Tenebrix</translation>
    </message>
    <message>
        <source>&amp;Deactivate Tenebrix</source>
        <translation>&amp;Désactiver Tenebrix</translation>
    </message>
    <message>
        <source>The profile service refused to set the displays&apos; color profiles. A service of another Tenebrix Pro installation may be running. The effect still shows on the displays.</source>
        <translation>Le service de profils a refusé de définir les profils de couleur des écrans. Le service d’une autre installation de Tenebrix Pro est peut-être en cours d’exécution. L’effet reste visible sur les écrans.</translation>
    </message>
    <message>
        <source>The profile service cannot be reached (%1). The effect still shows on the displays.</source>
        <translation>Le service de profils est injoignable (%1). L’effet reste visible sur les écrans.</translation>
    </message>
    <message>
        <source>S&amp;witch Effect On</source>
        <translation>Acti&amp;ver l’effet</translation>
    </message>
    <message>
        <source>Switch Effect O&amp;ff</source>
        <translation>Dé&amp;sactiver l’effet</translation>
    </message>
    <message>
        <source>&amp;Rename Effect</source>
        <translation>&amp;Renommer l’effet</translation>
    </message>
    <message>
        <source>D&amp;uplicate Effect</source>
        <translation>D&amp;upliquer l’effet</translation>
    </message>
    <message>
        <source>Re&amp;move Effect</source>
        <translation>Suppri&amp;mer l’effet</translation>
    </message>
    <message>
        <source>&amp;Save Effect…</source>
        <translation>&amp;Enregistrer l’effet…</translation>
    </message>
    <message>
        <source>&amp;New Effect</source>
        <translation>&amp;Nouvel effet</translation>
    </message>
    <message>
        <source>&amp;Open Effect…</source>
        <translation>&amp;Ouvrir un effet…</translation>
    </message>
    <message>
        <source>GNOME Night Light is on. It sets the same display gamma tables as Tenebrix Pro, so the two will fight over them and the screen may flicker. Switch Night Light off (Settings, Displays, Night Light) while you use Tenebrix Pro.</source>
        <translation>L’éclairage nocturne de GNOME est activé. Il règle les mêmes tables gamma des écrans que Tenebrix Pro : les deux vont se les disputer et l’écran peut scintiller. Désactivez l’éclairage nocturne (Paramètres, Écrans, Éclairage nocturne) pendant que vous utilisez Tenebrix Pro.</translation>
    </message>
    <message>
        <source>this desktop does not let programs change display gamma tables: GNOME&apos;s display service (org.gnome.Mutter.DisplayConfig) has no SetCrtcGamma in this release</source>
        <translation>ce bureau ne permet pas aux programmes de modifier les tables gamma des écrans : le service d’affichage de GNOME (org.gnome.Mutter.DisplayConfig) n’a pas de SetCrtcGamma dans cette version</translation>
    </message>
    <message>
        <source>this desktop does not let programs change display gamma tables: the session bus has no GNOME display service (org.gnome.Mutter.DisplayConfig)</source>
        <translation>ce bureau ne permet pas aux programmes de modifier les tables gamma des écrans : le bus de session n’a pas de service d’affichage GNOME (org.gnome.Mutter.DisplayConfig)</translation>
    </message>
    <message>
        <source>GNOME&apos;s display service refused its gamma table (%1)</source>
        <translation>le service d’affichage de GNOME a refusé sa table gamma (%1)</translation>
    </message>
    <message>
        <source>GNOME gives it no gamma table (as in a nested or virtual session)</source>
        <translation>GNOME ne lui donne pas de table gamma (comme dans une session imbriquée ou virtuelle)</translation>
    </message>
    <message>
        <source>cannot connect to the Wayland compositor &quot;%1&quot;</source>
        <translation>impossible de se connecter au compositeur Wayland « %1 »</translation>
    </message>
    <message>
        <source>the Wayland compositor &quot;%1&quot; did not answer</source>
        <translation>le compositeur Wayland « %1 » n’a pas répondu</translation>
    </message>
    <message>
        <source>the Wayland compositor &quot;%1&quot; does not let programs change display gamma tables: it offers no wlroots gamma control</source>
        <translation>le compositeur Wayland « %1 » ne permet pas aux programmes de modifier les tables gamma des écrans : il n’offre pas le contrôle gamma de wlroots</translation>
    </message>
    <message>
        <source>the compositor refused gamma control: another program, such as a night-light tool, controls this display&apos;s colours, or the display has no gamma table</source>
        <translation>le compositeur a refusé le contrôle gamma : un autre programme, comme un outil d’éclairage nocturne, contrôle les couleurs de cet écran, ou l’écran n’a pas de table gamma</translation>
    </message>
    <message>
        <source>its CRTC has no gamma table</source>
        <translation>son CRTC n’a pas de table gamma</translation>
    </message>
    <message>
        <source>the X server refused its gamma table; another program, such as a night-light tool, may control this display&apos;s colours</source>
        <translation>le serveur X a refusé sa table gamma ; un autre programme, comme un outil d’éclairage nocturne, contrôle peut-être les couleurs de cet écran</translation>
    </message>
</context>
<context>
    <name>QVFluxCheck</name>
    <message>
        <source>%@ is present on this computer.</source>
        <translation>%@ est présent sur cet ordinateur.</translation>
    </message>
    <message>
        <source>[%1$@ installed, might interfer %2$@.]</source>
        <translation>%2$@ modifie lui aussi les couleurs de vos écrans. Si les deux fonctionnent en même temps, ils annulent mutuellement leurs changements&#xa0;: quittez %2$@ ou laissez-le désactivé pendant que vous utilisez %1$@.</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continuer</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
</context>
<context>
    <name>QVWebStoreUpdate</name>
    <message>
        <source>The updater failed to start.</source>
        <translation>La recherche de mises à jour n’a pas pu démarrer.</translation>
    </message>
    <message>
        <source>Current update feed:</source>
        <translation>Source de mises à jour actuelle&#xa0;:</translation>
    </message>
    <message>
        <source>You will get only stable updates after this change. If you must downgrade to the previous stable release, download and reinstall the application from the website.</source>
        <translation>Après ce changement, vous ne recevrez plus que les mises à jour stables. Pour revenir à la version stable précédente, téléchargez son paquet depuis le site web et installez-le.</translation>
    </message>
    <message>
        <source>Return to the feed for stable updates?</source>
        <translation>Revenir à la source des mises à jour stables&#x202f;?</translation>
    </message>
    <message>
        <source>Switch to Stable Updates</source>
        <translation>Passer aux mises à jour stables</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Update Error!</source>
        <translation>Erreur de mise à jour&#x202f;!</translation>
    </message>
    <message>
        <source>An error occurred in retrieving update information. Please try again later.</source>
        <translation>Une erreur est survenue lors de la récupération des informations de mise à jour. Veuillez réessayer plus tard.</translation>
    </message>
    <message>
        <source>You&apos;re up to date!</source>
        <translation>Vous êtes à jour&#x202f;!</translation>
    </message>
    <message>
        <source>%@ %@ is currently the newest version available.</source>
        <translation>%@ %@ est actuellement la version la plus récente.</translation>
    </message>
    <message>
        <source>Software Update</source>
        <translation>Mise à jour</translation>
    </message>
    <message>
        <source>Checking for updates…</source>
        <translation>Recherche de mises à jour…</translation>
    </message>
    <message>
        <source>A new version of %@ is available!</source>
        <translation>Une nouvelle version de %@ est disponible&#x202f;!</translation>
    </message>
    <message>
        <source>%1$@ %2$@ is now available—you have %3$@. Would you like to visit the download page?</source>
        <translation>%1$@ %2$@ est disponible (vous avez la version %3$@). Voulez-vous ouvrir la page de téléchargement&#x202f;?</translation>
    </message>
    <message>
        <source>Release Notes</source>
        <translation>Notes de version</translation>
    </message>
    <message>
        <source>Release Notes:</source>
        <translation>Notes de version&#xa0;:</translation>
    </message>
    <message>
        <source>Remind Me Later</source>
        <translation>Me le rappeler plus tard</translation>
    </message>
    <message>
        <source>Visit Download Page</source>
        <translation>Ouvrir la page de téléchargement</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Terminé</translation>
    </message>
    <message>
        <source>Check for &amp;Updates…</source>
        <translation>Rechercher des &amp;mises à jour…</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Mises à jour</translation>
    </message>
    <message>
        <source>&amp;Automatically check for updates</source>
        <translation>Rechercher &amp;automatiquement les mises à jour</translation>
    </message>
    <message>
        <source>&amp;Check Now</source>
        <translation>Rechercher &amp;maintenant</translation>
    </message>
    <message>
        <source>Return to &amp;Stable Updates…</source>
        <translation>Revenir aux mises à jour &amp;stables…</translation>
    </message>
</context>
<context>
    <name>TXHotKeyPreferences</name>
    <message>
        <source>Hot Keys</source>
        <translation>Raccourcis clavier</translation>
    </message>
    <message>
        <source>These keys act on the effect switched on last, from anywhere. Click a field and type the combination.</source>
        <translation>Ces touches agissent, où que vous soyez, sur le dernier effet activé. Cliquez dans un champ et tapez la combinaison.</translation>
    </message>
    <message>
        <source>Hot key: Dim darker</source>
        <translation>Raccourci&#xa0;: Assombrir davantage</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Effacer</translation>
    </message>
    <message>
        <source>Clear the hot key: Dim darker</source>
        <translation>Effacer le raccourci&#xa0;: Assombrir davantage</translation>
    </message>
    <message>
        <source>Hot key: Dim brighter</source>
        <translation>Raccourci&#xa0;: Assombrir moins</translation>
    </message>
    <message>
        <source>Clear the hot key: Dim brighter</source>
        <translation>Effacer le raccourci&#xa0;: Assombrir moins</translation>
    </message>
    <message>
        <source>Hot key: Tint less vivid</source>
        <translation>Raccourci&#xa0;: Coloration moins intense</translation>
    </message>
    <message>
        <source>Clear the hot key: Tint less vivid</source>
        <translation>Effacer le raccourci&#xa0;: Coloration moins intense</translation>
    </message>
    <message>
        <source>Hot key: Tint more vivid</source>
        <translation>Raccourci&#xa0;: Coloration plus intense</translation>
    </message>
    <message>
        <source>Clear the hot key: Tint more vivid</source>
        <translation>Effacer le raccourci&#xa0;: Coloration plus intense</translation>
    </message>
    <message>
        <source>Hot key: Shift the tint&apos;s hue left</source>
        <translation>Raccourci&#xa0;: Décaler la teinte vers la gauche</translation>
    </message>
    <message>
        <source>Clear the hot key: Shift the tint&apos;s hue left</source>
        <translation>Effacer le raccourci&#xa0;: Décaler la teinte vers la gauche</translation>
    </message>
    <message>
        <source>Hot key: Shift the tint&apos;s hue right</source>
        <translation>Raccourci&#xa0;: Décaler la teinte vers la droite</translation>
    </message>
    <message>
        <source>Clear the hot key: Shift the tint&apos;s hue right</source>
        <translation>Effacer le raccourci&#xa0;: Décaler la teinte vers la droite</translation>
    </message>
    <message>
        <source>Hot key: Invert on or off</source>
        <translation>Raccourci&#xa0;: Activer ou désactiver l’inversion</translation>
    </message>
    <message>
        <source>Clear the hot key: Invert on or off</source>
        <translation>Effacer le raccourci&#xa0;: Activer ou désactiver l’inversion</translation>
    </message>
    <message>
        <source>Hot key: Overexposure on or off</source>
        <translation>Raccourci&#xa0;: Activer ou désactiver la surexposition</translation>
    </message>
    <message>
        <source>Clear the hot key: Overexposure on or off</source>
        <translation>Effacer le raccourci&#xa0;: Activer ou désactiver la surexposition</translation>
    </message>
    <message>
        <source>Hot key: HDTV luminance on or off</source>
        <translation>Raccourci&#xa0;: Activer ou désactiver la luminance HDTV</translation>
    </message>
    <message>
        <source>Clear the hot key: HDTV luminance on or off</source>
        <translation>Effacer le raccourci&#xa0;: Activer ou désactiver la luminance HDTV</translation>
    </message>
    <message>
        <source>Effects</source>
        <translation>Effets</translation>
    </message>
    <message>
        <source>Hot key: Cycle through the active effects</source>
        <translation>Raccourci&#xa0;: Passer d’un effet actif à l’autre</translation>
    </message>
    <message>
        <source>Clear the hot key: Cycle through the active effects</source>
        <translation>Effacer le raccourci&#xa0;: Passer d’un effet actif à l’autre</translation>
    </message>
    <message>
        <source>Dim &amp;darker:</source>
        <translation>Assombrir &amp;davantage&#xa0;:</translation>
    </message>
    <message>
        <source>Dim &amp;brighter:</source>
        <translation>Assombrir &amp;moins&#xa0;:</translation>
    </message>
    <message>
        <source>Tint &amp;less vivid:</source>
        <translation>&amp;Coloration moins intense&#xa0;:</translation>
    </message>
    <message>
        <source>Tint &amp;more vivid:</source>
        <translation>Coloration &amp;plus intense&#xa0;:</translation>
    </message>
    <message>
        <source>Shift the tint&apos;s hue le&amp;ft:</source>
        <translation>Décaler la teinte vers la &amp;gauche&#xa0;:</translation>
    </message>
    <message>
        <source>Shift the tint&apos;s hue &amp;right:</source>
        <translation>Décaler la teinte vers la d&amp;roite&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Invert on or off:</source>
        <translation>Activer ou désactiver l’&amp;inversion&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Overexposure on or off:</source>
        <translation>Activer ou désactiver la &amp;surexposition&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;HDTV luminance on or off:</source>
        <translation>Activer ou désactiver la luminance &amp;HDTV&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Cycle through the active effects:</source>
        <translation>Passer d’un &amp;effet actif à l’autre&#xa0;:</translation>
    </message>
</context>
<context>
    <name>TXLocationSheet</name>
    <message>
        <source>Location</source>
        <translation>Lieu</translation>
    </message>
    <message>
        <source>Location for sunrise and sunset</source>
        <translation>Lieu pour le lever et le coucher du soleil</translation>
    </message>
    <message>
        <source>Sunrise and sunset are computed for this place. Search for it, drag the pin, click on the map or type its coordinates.</source>
        <translation>Le lever et le coucher du soleil sont calculés pour ce lieu. Recherchez-le, déplacez l’épingle, cliquez sur la carte ou saisissez ses coordonnées.</translation>
    </message>
    <message>
        <source>Search for a place</source>
        <translation>Rechercher un lieu</translation>
    </message>
    <message>
        <source>Search for a city or town</source>
        <translation>Rechercher une ville ou une commune</translation>
    </message>
    <message>
        <source>Current Location</source>
        <translation>Position actuelle</translation>
    </message>
    <message>
        <source>Find my current location</source>
        <translation>Trouver ma position actuelle</translation>
    </message>
    <message>
        <source>Map</source>
        <translation>Carte</translation>
    </message>
    <message>
        <source>&amp;Latitude:</source>
        <translation>&amp;Latitude&#xa0;:</translation>
    </message>
    <message>
        <source>Latitude in degrees, north positive</source>
        <translation>Latitude en degrés, positive au nord</translation>
    </message>
    <message>
        <source>L&amp;ongitude:</source>
        <translation>L&amp;ongitude&#xa0;:</translation>
    </message>
    <message>
        <source>Longitude in degrees, east positive</source>
        <translation>Longitude en degrés, positive à l’est</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Places found</source>
        <translation>Lieux trouvés</translation>
    </message>
</context>
<context>
    <name>TenebrixPreferencePanel</name>
    <message>
        <source>Tenebrix Pro Preferences</source>
        <translation>Préférences de Tenebrix Pro</translation>
    </message>
    <message>
        <source>Effects</source>
        <translation>Effets</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>Add an effect</source>
        <translation>Ajouter un effet</translation>
    </message>
    <message>
        <source>Add Effect</source>
        <translation>Ajouter un effet</translation>
    </message>
    <message>
        <source>−</source>
        <translation>−</translation>
    </message>
    <message>
        <source>Remove the effect</source>
        <translation>Supprimer l’effet</translation>
    </message>
    <message>
        <source>Remove Effect</source>
        <translation>Supprimer l’effet</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>Dupliquer</translation>
    </message>
    <message>
        <source>Duplicate Effect</source>
        <translation>Dupliquer l’effet</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Renommer</translation>
    </message>
    <message>
        <source>Rename Effect</source>
        <translation>Renommer l’effet</translation>
    </message>
    <message>
        <source>Save…</source>
        <translation>Enregistrer…</translation>
    </message>
    <message>
        <source>Save the effect to a file</source>
        <translation>Enregistrer l’effet dans un fichier</translation>
    </message>
    <message>
        <source>Save Effect</source>
        <translation>Enregistrer l’effet</translation>
    </message>
    <message>
        <source>Open…</source>
        <translation>Ouvrir…</translation>
    </message>
    <message>
        <source>Add an effect from a file</source>
        <translation>Ajouter un effet depuis un fichier</translation>
    </message>
    <message>
        <source>Open Effect</source>
        <translation>Ouvrir un effet</translation>
    </message>
    <message>
        <source>Choose an effect in the list to edit it.</source>
        <translation>Choisissez un effet dans la liste pour le modifier.</translation>
    </message>
    <message>
        <source>Dim level</source>
        <translation>Niveau d’assombrissement</translation>
    </message>
    <message>
        <source>Tint</source>
        <translation>Coloration</translation>
    </message>
    <message>
        <source>Tint vividness</source>
        <translation>Intensité de la coloration</translation>
    </message>
    <message>
        <source>Hue</source>
        <translation>Teinte</translation>
    </message>
    <message>
        <source>Tint hue</source>
        <translation>Teinte de la coloration</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>Bleu</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>Rouge</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>Vert</translation>
    </message>
    <message>
        <source>Transfer curves of the effect</source>
        <translation>Courbes de transfert de l’effet</translation>
    </message>
    <message>
        <source>&amp;Screens:</source>
        <translation>Écran&amp;s&#xa0;:</translation>
    </message>
    <message>
        <source>Affected screens</source>
        <translation>Écrans concernés</translation>
    </message>
    <message>
        <source>Switch off the other screens&apos; effects</source>
        <translation>Désactiver les effets des autres écrans</translation>
    </message>
    <message>
        <source>Hot key of the effect</source>
        <translation>Raccourci de l’effet</translation>
    </message>
    <message>
        <source>Type a key combination</source>
        <translation>Tapez une combinaison de touches</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Effacer</translation>
    </message>
    <message>
        <source>Clear the hot key</source>
        <translation>Effacer le raccourci</translation>
    </message>
    <message>
        <source>Switch &amp;on:</source>
        <translation>&amp;Activer&#xa0;:</translation>
    </message>
    <message>
        <source>When the effect switches on</source>
        <translation>Quand l’effet s’active</translation>
    </message>
    <message>
        <source>Time the effect switches on</source>
        <translation>Heure à laquelle l’effet s’active</translation>
    </message>
    <message>
        <source>Switch o&amp;ff:</source>
        <translation>&amp;Désactiver&#xa0;:</translation>
    </message>
    <message>
        <source>When the effect switches off</source>
        <translation>Quand l’effet se désactive</translation>
    </message>
    <message>
        <source>Time the effect switches off</source>
        <translation>Heure à laquelle l’effet se désactive</translation>
    </message>
    <message>
        <source>Location:</source>
        <translation>Lieu&#xa0;:</translation>
    </message>
    <message>
        <source>Location used for sunrise and sunset</source>
        <translation>Lieu utilisé pour le lever et le coucher du soleil</translation>
    </message>
    <message>
        <source>Choose the location for sunrise and sunset</source>
        <translation>Choisir le lieu pour le lever et le coucher du soleil</translation>
    </message>
    <message>
        <source>Fade by &amp;hand:</source>
        <translation>Fondu &amp;manuel&#xa0;:</translation>
    </message>
    <message>
        <source>Fade duration when switched by hand, in seconds</source>
        <translation>Durée du fondu lors d’un changement manuel, en secondes</translation>
    </message>
    <message>
        <source>Fade duration when switched by the schedule, in seconds</source>
        <translation>Durée du fondu lors d’un changement programmé, en secondes</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>État</translation>
    </message>
    <message>
        <source>Tenebrix Pro is &amp;active</source>
        <translation>Tenebrix Pro est act&amp;if</translation>
    </message>
    <message>
        <source>Activate at &amp;launch</source>
        <translation>Activer au démarra&amp;ge</translation>
    </message>
    <message>
        <source>&amp;Continuously apply</source>
        <translation>Appliquer en &amp;continu</translation>
    </message>
    <message>
        <source>Deactivate while the screen sa&amp;ver runs</source>
        <translation>Désacti&amp;ver pendant l’économiseur d’écran</translation>
    </message>
    <message>
        <source>Apply to color &amp;profile</source>
        <translation>Appliquer au &amp;profil de couleur</translation>
    </message>
    <message>
        <source>Applying the color profile</source>
        <translation>Application au profil de couleur</translation>
    </message>
    <message>
        <source>Also writes the effect into each display&apos;s color profile, so that other color tools see it.</source>
        <translation>Écrit aussi l’effet dans le profil de couleur de chaque écran, pour que les autres outils de couleur le voient.</translation>
    </message>
    <message>
        <source>Presence:</source>
        <translation>Présence&#xa0;:</translation>
    </message>
    <message>
        <source>The tray icon is always there; this says whether the program also shows in the taskbar</source>
        <translation>L’icône de la zone de notification est toujours là&#x202f;; ce réglage indique si le programme apparaît aussi dans la barre des tâches</translation>
    </message>
    <message>
        <source>Show in the taskbar</source>
        <translation>Afficher dans la barre des tâches</translation>
    </message>
    <message>
        <source>Show in the tray</source>
        <translation>Afficher dans la zone de notification</translation>
    </message>
    <message>
        <source>A panel on the screen tells what a hot key just did</source>
        <translation>Un panneau à l’écran indique ce que vient de faire un raccourci</translation>
    </message>
    <message>
        <source>Open at lo&amp;gin</source>
        <translation>Lancer à la connexio&amp;n</translation>
    </message>
    <message>
        <source>Start Tenebrix Pro when you log in to your desktop</source>
        <translation>Lancer Tenebrix Pro quand vous vous connectez à votre bureau</translation>
    </message>
    <message>
        <source>&amp;Updates…</source>
        <translation>Mises à &amp;jour…</translation>
    </message>
    <message>
        <source>Software update settings</source>
        <translation>Réglages des mises à jour</translation>
    </message>
    <message>
        <source>Hot &amp;Keys…</source>
        <translation>Racco&amp;urcis clavier…</translation>
    </message>
    <message>
        <source>Adjustment hot keys</source>
        <translation>Raccourcis de réglage</translation>
    </message>
    <message>
        <source>&amp;Invert colors</source>
        <translation>Inverser les c&amp;ouleurs</translation>
    </message>
    <message>
        <source>Overe&amp;xposure</source>
        <translation>Sure&amp;xposition</translation>
    </message>
    <message>
        <source>HDTV lu&amp;minance (video range)</source>
        <translation>Luminance &amp;HDTV (plage vidéo)</translation>
    </message>
    <message>
        <source>&amp;Dim</source>
        <translation>Assom&amp;brir</translation>
    </message>
    <message>
        <source>Hot ke&amp;y:</source>
        <translation>&amp;Raccourci&#xa0;:</translation>
    </message>
    <message>
        <source>Choose Locatio&amp;n…</source>
        <translation>Choisir &amp;le lieu…</translation>
    </message>
    <message>
        <source>Fade &amp;by schedule:</source>
        <translation>&amp;Fondu programmé&#xa0;:</translation>
    </message>
    <message>
        <source>Show &amp;what hot keys change</source>
        <translation>Afficher ce &amp;que changent les raccourcis</translation>
    </message>
</context>
</TS>
