<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="en">
<context>
    <name>EffectCell</name>
    <message>
        <source>Effect on</source>
        <translation>Efecto activado</translation>
    </message>
    <message>
        <source>Switch this effect on or off</source>
        <translation>Activar o desactivar este efecto</translation>
    </message>
    <message>
        <source>Effect name</source>
        <translation>Nombre del efecto</translation>
    </message>
</context>
<context>
    <name>Localizable</name>
    <message>
        <source>“%@” is not a Tenebrix effect; nothing was added.</source>
        <translation>«%@» no es un efecto de Tenebrix; no se ha añadido nada.</translation>
    </message>
    <message>
        <source>This desktop gives programs no global hot keys: bind keys in your compositor to tenebrixctl commands instead (see the README).</source>
        <translation>Este escritorio no ofrece atajos globales a los programas: asigne en su compositor teclas a órdenes de tenebrixctl (consulte el README).</translation>
    </message>
    <message>
        <source>Tenebrix Pro cannot change your displays in this session</source>
        <translation>Tenebrix Pro no puede cambiar sus pantallas en esta sesión</translation>
    </message>
    <message>
        <source>This is a Wayland session, but Tenebrix Pro is using X11 gamma tables, which reach Xwayland here and not your displays: effects will have no visible result. On GNOME and on compositors with wlroots gamma control (sway, Hyprland and others) Tenebrix Pro changes your displays when started without --display-server x11; elsewhere, log in to an X11 session.</source>
        <translation>Esta es una sesión de Wayland, pero Tenebrix Pro usa las tablas gamma de X11, que aquí llegan a Xwayland y no a sus pantallas: los efectos no tendrán ningún resultado visible. En GNOME y en los compositores con control gamma de wlroots (sway, Hyprland y otros), Tenebrix Pro cambia sus pantallas si se inicia sin --display-server x11; en los demás casos, inicie una sesión de X11.</translation>
    </message>
    <message>
        <source>A display refused the effect</source>
        <translation>Una pantalla rechazó el efecto</translation>
    </message>
    <message>
        <source>%1 does not show the effect: %2.</source>
        <translation>%1 no muestra el efecto: %2.</translation>
    </message>
    <message>
        <source>Night Light and Tenebrix Pro will fight over your displays</source>
        <translation>Luz nocturna y Tenebrix Pro se disputarán sus pantallas</translation>
    </message>
    <message>
        <source>Deactivate Tenebrix</source>
        <translation>Desactivar Tenebrix</translation>
    </message>
    <message>
        <source>Activate Tenebrix</source>
        <translation>Activar Tenebrix</translation>
    </message>
    <message>
        <source>No effect has been chosen.</source>
        <translation>No se ha elegido ninguna transformación.</translation>
    </message>
    <message>
        <source>You should check at least one box in the preference panel relating to the screen effect, or Tenebrix Pro will have no visible effect on your screen.</source>
        <translation>Marque al menos una transformación del efecto en la ventana de preferencias; si no, Tenebrix Pro no cambiará el aspecto de su pantalla.</translation>
    </message>
    <message>
        <source>Open preferences...</source>
        <translation>Abrir las preferencias…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Tenebrix Pro could not read its settings</source>
        <translation>Tenebrix Pro no ha podido leer su configuración</translation>
    </message>
    <message>
        <source>Preferences…</source>
        <translation>Preferencias…</translation>
    </message>
    <message>
        <source>About Tenebrix Pro</source>
        <translation>Acerca de Tenebrix Pro</translation>
    </message>
    <message>
        <source>Quit Tenebrix Pro</source>
        <translation>Salir de Tenebrix Pro</translation>
    </message>
    <message>
        <source>Effect Off</source>
        <translation>Efecto desactivado</translation>
    </message>
    <message>
        <source>Effect On</source>
        <translation>Efecto activado</translation>
    </message>
    <message>
        <source>Dimming</source>
        <translation>Atenuación</translation>
    </message>
    <message>
        <source>Vividness</source>
        <translation>Intensidad</translation>
    </message>
    <message>
        <source>Hue</source>
        <translation>Tono</translation>
    </message>
    <message>
        <source>Tint</source>
        <translation>Tinte</translation>
    </message>
    <message>
        <source>Dim</source>
        <translation>Atenuar</translation>
    </message>
    <message>
        <source>New Effect</source>
        <translation>Efecto nuevo</translation>
    </message>
    <message>
        <source>Default Effect</source>
        <translation>Efecto predeterminado</translation>
    </message>
    <message>
        <source>%@ copy</source>
        <translation>%@ copia</translation>
    </message>
    <message>
        <source>HDTV Lum.</source>
        <translation>Lum. HDTV</translation>
    </message>
    <message>
        <source>Overexposure</source>
        <translation>Sobreexposición</translation>
    </message>
    <message>
        <source>Invert</source>
        <translation>Invertir</translation>
    </message>
    <message>
        <source>The list of places is empty.</source>
        <translation>La lista de lugares está vacía.</translation>
    </message>
    <message>
        <source>No place called “%@” was found.</source>
        <translation>No se ha encontrado ningún lugar llamado «%@».</translation>
    </message>
    <message>
        <source>Cannot get your location for sunrise and sunset</source>
        <translation>No se puede obtener su ubicación para el amanecer y el atardecer</translation>
    </message>
    <message>
        <source>Tenebrix Pro</source>
        <translation>Tenebrix Pro</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Choose Location…</source>
        <translation>Elegir ubicación…</translation>
    </message>
    <message>
        <source>All Screens</source>
        <translation>Todas las pantallas</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Ninguna</translation>
    </message>
    <message>
        <source>About %@</source>
        <translation>Acerca de %@</translation>
    </message>
    <message>
        <source>No Sunrise</source>
        <translation>Sin amanecer</translation>
    </message>
    <message>
        <source>No Sunset</source>
        <translation>Sin atardecer</translation>
    </message>
    <message>
        <source>No Effect</source>
        <translation>Ninguna transformación</translation>
    </message>
    <message>
        <source>, </source>
        <translation>, </translation>
    </message>
    <message>
        <source>No Hot Key</source>
        <translation>Sin atajo</translation>
    </message>
    <message>
        <source>Clear Others</source>
        <translation>Otras desactivadas</translation>
    </message>
    <message>
        <source>Effect on: %@</source>
        <translation>Efecto activado: %@</translation>
    </message>
    <message>
        <source>Tenebrix effects (*.%1)</source>
        <translation>Efectos de Tenebrix (*.%1)</translation>
    </message>
    <message>
        <source>Save Effect</source>
        <translation>Guardar efecto</translation>
    </message>
    <message>
        <source>Saving failed</source>
        <translation>No se ha podido guardar</translation>
    </message>
    <message>
        <source>Could not save settings at this location.</source>
        <translation>No se ha podido guardar la configuración en esta ubicación.</translation>
    </message>
    <message>
        <source>Open Effect</source>
        <translation>Abrir efecto</translation>
    </message>
    <message>
        <source>The file is not an effect.</source>
        <translation>El archivo no es un efecto.</translation>
    </message>
    <message>
        <source>Not Scheduled</source>
        <translation>Sin programar</translation>
    </message>
    <message>
        <source>At a Time</source>
        <translation>A una hora</translation>
    </message>
    <message>
        <source>At Sunrise</source>
        <translation>Al amanecer</translation>
    </message>
    <message>
        <source>At Sunset</source>
        <translation>Al atardecer</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Desconocida</translation>
    </message>
    <message>
        <source>Show in Dock</source>
        <translation>Mostrar en la barra de tareas</translation>
    </message>
    <message>
        <source>Show in menu bar</source>
        <translation>Mostrar en la bandeja del sistema</translation>
    </message>
    <message>
        <source>Launch at login is more reliable when Tenebrix Pro is located in the Applications folder.</source>
        <translation>El inicio al iniciar sesión es más fiable si Tenebrix Pro está instalado en una carpeta del sistema como /usr o /usr/local.</translation>
    </message>
    <message>
        <source>If the app is not launching at next login, try moving it to the Applications folder.</source>
        <translation>Si Tenebrix Pro no se inicia en su próximo inicio de sesión, instálelo en /usr o /usr/local, o revise los ajustes de inicio automático de su escritorio.</translation>
    </message>
    <message>
        <source>Effects are on</source>
        <translation>Los efectos están activados</translation>
    </message>
    <message>
        <source>Effects are off</source>
        <translation>Los efectos están desactivados</translation>
    </message>
    <message>
        <source>This desktop has no display profiles that programs can set: the effect reaches the displays through their gamma tables only.</source>
        <translation>Este escritorio no tiene perfiles de pantalla que los programas puedan establecer: el efecto llega a las pantallas solo a través de sus tablas gamma.</translation>
    </message>
    <message>
        <source>Hot Keys</source>
        <translation>Atajos de teclado</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Hecho</translation>
    </message>
    <message>
        <source>&amp;Tenebrix Pro</source>
        <translation>&amp;Tenebrix Pro</translation>
    </message>
    <message>
        <source>&amp;Effects</source>
        <translation>&amp;Efectos</translation>
    </message>
    <message>
        <source>Close anyway</source>
        <translation>Cerrar de todos modos</translation>
    </message>
    <message>
        <source>Screen %d</source>
        <translation>Pantalla %d</translation>
    </message>
    <message>
        <source>, %d</source>
        <translation>, %d</translation>
    </message>
    <message>
        <source>No Screen</source>
        <translation>Ninguna pantalla</translation>
    </message>
    <message>
        <source>Invert Screen On</source>
        <translation>Inversión activada</translation>
    </message>
    <message>
        <source>Invert Screen Off</source>
        <translation>Inversión desactivada</translation>
    </message>
    <message>
        <source>Overexposure On</source>
        <translation>Sobreexposición activada</translation>
    </message>
    <message>
        <source>Overexposure Off</source>
        <translation>Sobreexposición desactivada</translation>
    </message>
    <message>
        <source>HDTV Luminance On</source>
        <translation>Luminancia HDTV activada</translation>
    </message>
    <message>
        <source>HDTV Luminance Off</source>
        <translation>Luminancia HDTV desactivada</translation>
    </message>
    <message>
        <source>it is larger than an effect document can be</source>
        <translation>es más grande de lo que puede ser un documento de efecto</translation>
    </message>
    <message>
        <source>it is not a property list</source>
        <translation>no es una lista de propiedades</translation>
    </message>
    <message>
        <source>its property list holds no dictionary</source>
        <translation>su lista de propiedades no contiene ningún diccionario</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>no se puede leer %1: %2</translation>
    </message>
    <message>
        <source>%1 is not an effect document: %2</source>
        <translation>%1 no es un documento de efecto: %2</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>no se puede escribir %1: %2</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Versión %1</translation>
    </message>
    <message>
        <source>not an effect document: %1</source>
        <translation>no es un documento de efecto: %1</translation>
    </message>
    <message>
        <source>Tenebrix Pro Overlay</source>
        <translation>Tenebrix Pro – Panel</translation>
    </message>
    <message>
        <source>Map</source>
        <translation>Mapa</translation>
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
        <translation>%1 no está asignado: un atajo necesita Ctrl, Alt o Super</translation>
    </message>
    <message>
        <source>%1 is not set: another program uses it</source>
        <translation>%1 no está asignado: otro programa lo usa</translation>
    </message>
    <message>
        <source>Tenebrix Pro could not change whether it opens at login.</source>
        <translation>Tenebrix Pro no ha podido cambiar si se abre al iniciar sesión.</translation>
    </message>
    <message>
        <source>Color profiles are not being set</source>
        <translation>No se están estableciendo los perfiles de color</translation>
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
        <translation>Mayús</translation>
    </message>
    <message>
        <source>Super</source>
        <translation>Super</translation>
    </message>
    <message>
        <source>The location service found no position. It may need a network connection; you can also set your location by hand.</source>
        <translation>El servicio de ubicación no ha encontrado ninguna posición. Puede que necesite una conexión de red; también puede indicar su ubicación a mano.</translation>
    </message>
    <message>
        <source>Location services are off</source>
        <translation>Los servicios de ubicación están desactivados</translation>
    </message>
    <message>
        <source>Turn on location services in your desktop&apos;s privacy settings (GeoClue), or set your location by hand.</source>
        <translation>Active los servicios de ubicación en la configuración de privacidad de su escritorio (GeoClue) o indique su ubicación a mano.</translation>
    </message>
    <message>
        <source>Clear search</source>
        <translation>Borrar la búsqueda</translation>
    </message>
    <message>
        <source>%@ icon</source>
        <translation>Icono de %@</translation>
    </message>
    <message>
        <source>Version and credits</source>
        <translation>Versión y créditos</translation>
    </message>
    <message>
        <source>Choose a location…</source>
        <translation>Elegir una ubicación…</translation>
    </message>
    <message>
        <source>The opened effect has no hot key</source>
        <translation>El efecto abierto no tiene atajo</translation>
    </message>
    <message>
        <source>%1 The effect “%2” was added without it.</source>
        <translation>%1 El efecto «%2» se ha añadido sin él.</translation>
    </message>
    <message>
        <source>Remove the effect “%1”?</source>
        <translation>¿Quitar el efecto «%1»?</translation>
    </message>
    <message>
        <source>Its settings, hot key and schedule go with it. Save it to a file first to keep a copy.</source>
        <translation>Su configuración, su atajo y su programación se van con él. Guárdelo antes en un archivo para conservar una copia.</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Quitar</translation>
    </message>
    <message>
        <source>%1 already switches %2.</source>
        <translation>%1 ya activa %2.</translation>
    </message>
    <message>
        <source>%1 is already the hot key for “%2”.</source>
        <translation>%1 ya es el atajo de «%2».</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Preferencias</translation>
    </message>
    <message>
        <source>&amp;About Tenebrix Pro</source>
        <translation>&amp;Acerca de Tenebrix Pro</translation>
    </message>
    <message>
        <source>&amp;Hot Keys…</source>
        <translation>A&amp;tajos de teclado…</translation>
    </message>
    <message>
        <source>&amp;Close Window</source>
        <translation>&amp;Cerrar ventana</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Salir</translation>
    </message>
    <message>
        <source>&amp;Activate Tenebrix</source>
        <translation>&amp;Activar Tenebrix</translation>
    </message>
    <message>
        <source>&amp;Deactivate Tenebrix</source>
        <translation>&amp;Desactivar Tenebrix</translation>
    </message>
    <message>
        <source>The profile service refused to set the displays&apos; color profiles. A service of another Tenebrix Pro installation may be running. The effect still shows on the displays.</source>
        <translation>El servicio de perfiles se ha negado a establecer los perfiles de color de las pantallas. Puede que se esté ejecutando el servicio de otra instalación de Tenebrix Pro. El efecto sigue viéndose en las pantallas.</translation>
    </message>
    <message>
        <source>The profile service cannot be reached (%1). The effect still shows on the displays.</source>
        <translation>No se puede contactar con el servicio de perfiles (%1). El efecto sigue viéndose en las pantallas.</translation>
    </message>
    <message>
        <source>S&amp;witch Effect On</source>
        <translation>Ac&amp;tivar efecto</translation>
    </message>
    <message>
        <source>Switch Effect O&amp;ff</source>
        <translation>Desacti&amp;var efecto</translation>
    </message>
    <message>
        <source>&amp;Rename Effect</source>
        <translation>&amp;Cambiar nombre del efecto</translation>
    </message>
    <message>
        <source>D&amp;uplicate Effect</source>
        <translation>D&amp;uplicar efecto</translation>
    </message>
    <message>
        <source>Re&amp;move Effect</source>
        <translation>&amp;Quitar efecto</translation>
    </message>
    <message>
        <source>&amp;Save Effect…</source>
        <translation>&amp;Guardar efecto…</translation>
    </message>
    <message>
        <source>&amp;New Effect</source>
        <translation>Efecto &amp;nuevo</translation>
    </message>
    <message>
        <source>&amp;Open Effect…</source>
        <translation>A&amp;brir efecto…</translation>
    </message>
    <message>
        <source>GNOME Night Light is on. It sets the same display gamma tables as Tenebrix Pro, so the two will fight over them and the screen may flicker. Switch Night Light off (Settings, Displays, Night Light) while you use Tenebrix Pro.</source>
        <translation>La luz nocturna de GNOME está activada. Ajusta las mismas tablas gamma de las pantallas que Tenebrix Pro, así que ambos se las disputarán y la pantalla puede parpadear. Desactive la luz nocturna (Configuración, Pantallas, Luz nocturna) mientras use Tenebrix Pro.</translation>
    </message>
    <message>
        <source>this desktop does not let programs change display gamma tables: GNOME&apos;s display service (org.gnome.Mutter.DisplayConfig) has no SetCrtcGamma in this release</source>
        <translation>este escritorio no permite a los programas cambiar las tablas gamma de las pantallas: el servicio de pantallas de GNOME (org.gnome.Mutter.DisplayConfig) no tiene SetCrtcGamma en esta versión</translation>
    </message>
    <message>
        <source>this desktop does not let programs change display gamma tables: the session bus has no GNOME display service (org.gnome.Mutter.DisplayConfig)</source>
        <translation>este escritorio no permite a los programas cambiar las tablas gamma de las pantallas: el bus de sesión no tiene servicio de pantallas de GNOME (org.gnome.Mutter.DisplayConfig)</translation>
    </message>
    <message>
        <source>GNOME&apos;s display service refused its gamma table (%1)</source>
        <translation>el servicio de pantallas de GNOME rechazó su tabla gamma (%1)</translation>
    </message>
    <message>
        <source>GNOME gives it no gamma table (as in a nested or virtual session)</source>
        <translation>GNOME no le da tabla gamma (como en una sesión anidada o virtual)</translation>
    </message>
    <message>
        <source>cannot connect to the Wayland compositor &quot;%1&quot;</source>
        <translation>no se puede conectar con el compositor Wayland «%1»</translation>
    </message>
    <message>
        <source>the Wayland compositor &quot;%1&quot; did not answer</source>
        <translation>el compositor Wayland «%1» no respondió</translation>
    </message>
    <message>
        <source>the Wayland compositor &quot;%1&quot; does not let programs change display gamma tables: it offers no wlroots gamma control</source>
        <translation>el compositor Wayland «%1» no permite a los programas cambiar las tablas gamma de las pantallas: no ofrece el control gamma de wlroots</translation>
    </message>
    <message>
        <source>the compositor refused gamma control: another program, such as a night-light tool, controls this display&apos;s colours, or the display has no gamma table</source>
        <translation>el compositor rechazó el control gamma: otro programa, como una herramienta de luz nocturna, controla los colores de esta pantalla, o la pantalla no tiene tabla gamma</translation>
    </message>
    <message>
        <source>its CRTC has no gamma table</source>
        <translation>su CRTC no tiene tabla gamma</translation>
    </message>
    <message>
        <source>the X server refused its gamma table; another program, such as a night-light tool, may control this display&apos;s colours</source>
        <translation>el servidor X rechazó su tabla gamma; puede que otro programa, como una herramienta de luz nocturna, controle los colores de esta pantalla</translation>
    </message>
</context>
<context>
    <name>QVFluxCheck</name>
    <message>
        <source>%@ is present on this computer.</source>
        <translation>%@ está presente en este equipo.</translation>
    </message>
    <message>
        <source>[%1$@ installed, might interfer %2$@.]</source>
        <translation>%2$@ también cambia los colores de sus pantallas. Si ambos funcionan a la vez, se deshacen mutuamente los cambios: salga de %2$@ o manténgalo desactivado mientras usa %1$@.</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continuar</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Salir</translation>
    </message>
</context>
<context>
    <name>QVWebStoreUpdate</name>
    <message>
        <source>The updater failed to start.</source>
        <translation>No se ha podido iniciar la búsqueda de actualizaciones.</translation>
    </message>
    <message>
        <source>Current update feed:</source>
        <translation>Fuente de actualizaciones actual:</translation>
    </message>
    <message>
        <source>You will get only stable updates after this change. If you must downgrade to the previous stable release, download and reinstall the application from the website.</source>
        <translation>Tras este cambio solo recibirá actualizaciones estables. Si necesita volver a la versión estable anterior, descargue su paquete del sitio web e instálelo.</translation>
    </message>
    <message>
        <source>Return to the feed for stable updates?</source>
        <translation>¿Volver a la fuente de actualizaciones estables?</translation>
    </message>
    <message>
        <source>Switch to Stable Updates</source>
        <translation>Cambiar a actualizaciones estables</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Update Error!</source>
        <translation>¡Error de actualización!</translation>
    </message>
    <message>
        <source>An error occurred in retrieving update information. Please try again later.</source>
        <translation>Se ha producido un error al obtener la información de actualización. Vuelva a intentarlo más tarde.</translation>
    </message>
    <message>
        <source>You&apos;re up to date!</source>
        <translation>¡Está al día!</translation>
    </message>
    <message>
        <source>%@ %@ is currently the newest version available.</source>
        <translation>%@ %@ es actualmente la versión más reciente.</translation>
    </message>
    <message>
        <source>Software Update</source>
        <translation>Actualización</translation>
    </message>
    <message>
        <source>Checking for updates…</source>
        <translation>Buscando actualizaciones…</translation>
    </message>
    <message>
        <source>A new version of %@ is available!</source>
        <translation>¡Hay una nueva versión de %@!</translation>
    </message>
    <message>
        <source>%1$@ %2$@ is now available—you have %3$@. Would you like to visit the download page?</source>
        <translation>%1$@ %2$@ ya está disponible (usted tiene la %3$@). ¿Quiere visitar la página de descarga?</translation>
    </message>
    <message>
        <source>Release Notes</source>
        <translation>Notas de la versión</translation>
    </message>
    <message>
        <source>Release Notes:</source>
        <translation>Notas de la versión:</translation>
    </message>
    <message>
        <source>Remind Me Later</source>
        <translation>Recordármelo más tarde</translation>
    </message>
    <message>
        <source>Visit Download Page</source>
        <translation>Visitar la página de descarga</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Hecho</translation>
    </message>
    <message>
        <source>Check for &amp;Updates…</source>
        <translation>Buscar act&amp;ualizaciones…</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Actualizaciones</translation>
    </message>
    <message>
        <source>&amp;Automatically check for updates</source>
        <translation>Buscar actualizaciones &amp;automáticamente</translation>
    </message>
    <message>
        <source>&amp;Check Now</source>
        <translation>Buscar a&amp;hora</translation>
    </message>
    <message>
        <source>Return to &amp;Stable Updates…</source>
        <translation>Volver a las actualizaciones e&amp;stables…</translation>
    </message>
</context>
<context>
    <name>TXHotKeyPreferences</name>
    <message>
        <source>Hot Keys</source>
        <translation>Atajos de teclado</translation>
    </message>
    <message>
        <source>These keys act on the effect switched on last, from anywhere. Click a field and type the combination.</source>
        <translation>Estas teclas actúan, desde cualquier lugar, sobre el último efecto activado. Haga clic en un campo y pulse la combinación.</translation>
    </message>
    <message>
        <source>Hot key: Dim darker</source>
        <translation>Atajo: Atenuar más</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Borrar</translation>
    </message>
    <message>
        <source>Clear the hot key: Dim darker</source>
        <translation>Borrar el atajo: Atenuar más</translation>
    </message>
    <message>
        <source>Hot key: Dim brighter</source>
        <translation>Atajo: Atenuar menos</translation>
    </message>
    <message>
        <source>Clear the hot key: Dim brighter</source>
        <translation>Borrar el atajo: Atenuar menos</translation>
    </message>
    <message>
        <source>Hot key: Tint less vivid</source>
        <translation>Atajo: Tinte menos intenso</translation>
    </message>
    <message>
        <source>Clear the hot key: Tint less vivid</source>
        <translation>Borrar el atajo: Tinte menos intenso</translation>
    </message>
    <message>
        <source>Hot key: Tint more vivid</source>
        <translation>Atajo: Tinte más intenso</translation>
    </message>
    <message>
        <source>Clear the hot key: Tint more vivid</source>
        <translation>Borrar el atajo: Tinte más intenso</translation>
    </message>
    <message>
        <source>Hot key: Shift the tint&apos;s hue left</source>
        <translation>Atajo: Desplazar el tono a la izquierda</translation>
    </message>
    <message>
        <source>Clear the hot key: Shift the tint&apos;s hue left</source>
        <translation>Borrar el atajo: Desplazar el tono a la izquierda</translation>
    </message>
    <message>
        <source>Hot key: Shift the tint&apos;s hue right</source>
        <translation>Atajo: Desplazar el tono a la derecha</translation>
    </message>
    <message>
        <source>Clear the hot key: Shift the tint&apos;s hue right</source>
        <translation>Borrar el atajo: Desplazar el tono a la derecha</translation>
    </message>
    <message>
        <source>Hot key: Invert on or off</source>
        <translation>Atajo: Activar o desactivar la inversión</translation>
    </message>
    <message>
        <source>Clear the hot key: Invert on or off</source>
        <translation>Borrar el atajo: Activar o desactivar la inversión</translation>
    </message>
    <message>
        <source>Hot key: Overexposure on or off</source>
        <translation>Atajo: Activar o desactivar la sobreexposición</translation>
    </message>
    <message>
        <source>Clear the hot key: Overexposure on or off</source>
        <translation>Borrar el atajo: Activar o desactivar la sobreexposición</translation>
    </message>
    <message>
        <source>Hot key: HDTV luminance on or off</source>
        <translation>Atajo: Activar o desactivar la luminancia HDTV</translation>
    </message>
    <message>
        <source>Clear the hot key: HDTV luminance on or off</source>
        <translation>Borrar el atajo: Activar o desactivar la luminancia HDTV</translation>
    </message>
    <message>
        <source>Effects</source>
        <translation>Efectos</translation>
    </message>
    <message>
        <source>Hot key: Cycle through the active effects</source>
        <translation>Atajo: Recorrer los efectos activos</translation>
    </message>
    <message>
        <source>Clear the hot key: Cycle through the active effects</source>
        <translation>Borrar el atajo: Recorrer los efectos activos</translation>
    </message>
    <message>
        <source>Dim &amp;darker:</source>
        <translation>Atenuar &amp;más:</translation>
    </message>
    <message>
        <source>Dim &amp;brighter:</source>
        <translation>Atenuar m&amp;enos:</translation>
    </message>
    <message>
        <source>Tint &amp;less vivid:</source>
        <translation>&amp;Tinte menos intenso:</translation>
    </message>
    <message>
        <source>Tint &amp;more vivid:</source>
        <translation>Tinte más &amp;intenso:</translation>
    </message>
    <message>
        <source>Shift the tint&apos;s hue le&amp;ft:</source>
        <translation>Desplazar el tono a la i&amp;zquierda:</translation>
    </message>
    <message>
        <source>Shift the tint&apos;s hue &amp;right:</source>
        <translation>Desplazar el tono a la &amp;derecha:</translation>
    </message>
    <message>
        <source>&amp;Invert on or off:</source>
        <translation>Activar o desactivar la in&amp;versión:</translation>
    </message>
    <message>
        <source>&amp;Overexposure on or off:</source>
        <translation>Activar o desactivar la &amp;sobreexposición:</translation>
    </message>
    <message>
        <source>&amp;HDTV luminance on or off:</source>
        <translation>Activar o desactivar la luminancia &amp;HDTV:</translation>
    </message>
    <message>
        <source>&amp;Cycle through the active effects:</source>
        <translation>&amp;Recorrer los efectos activos:</translation>
    </message>
</context>
<context>
    <name>TXLocationSheet</name>
    <message>
        <source>Location</source>
        <translation>Ubicación</translation>
    </message>
    <message>
        <source>Location for sunrise and sunset</source>
        <translation>Ubicación para el amanecer y el atardecer</translation>
    </message>
    <message>
        <source>Sunrise and sunset are computed for this place. Search for it, drag the pin, click on the map or type its coordinates.</source>
        <translation>El amanecer y el atardecer se calculan para este lugar. Búsquelo, arrastre el marcador, haga clic en el mapa o escriba sus coordenadas.</translation>
    </message>
    <message>
        <source>Search for a place</source>
        <translation>Buscar un lugar</translation>
    </message>
    <message>
        <source>Search for a city or town</source>
        <translation>Buscar una ciudad o un pueblo</translation>
    </message>
    <message>
        <source>Current Location</source>
        <translation>Ubicación actual</translation>
    </message>
    <message>
        <source>Find my current location</source>
        <translation>Buscar mi ubicación actual</translation>
    </message>
    <message>
        <source>Map</source>
        <translation>Mapa</translation>
    </message>
    <message>
        <source>&amp;Latitude:</source>
        <translation>&amp;Latitud:</translation>
    </message>
    <message>
        <source>Latitude in degrees, north positive</source>
        <translation>Latitud en grados, positiva hacia el norte</translation>
    </message>
    <message>
        <source>L&amp;ongitude:</source>
        <translation>L&amp;ongitud:</translation>
    </message>
    <message>
        <source>Longitude in degrees, east positive</source>
        <translation>Longitud en grados, positiva hacia el este</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Places found</source>
        <translation>Lugares encontrados</translation>
    </message>
</context>
<context>
    <name>TenebrixPreferencePanel</name>
    <message>
        <source>Tenebrix Pro Preferences</source>
        <translation>Preferencias de Tenebrix Pro</translation>
    </message>
    <message>
        <source>Effects</source>
        <translation>Efectos</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>Add an effect</source>
        <translation>Añadir un efecto</translation>
    </message>
    <message>
        <source>Add Effect</source>
        <translation>Añadir efecto</translation>
    </message>
    <message>
        <source>−</source>
        <translation>−</translation>
    </message>
    <message>
        <source>Remove the effect</source>
        <translation>Quitar el efecto</translation>
    </message>
    <message>
        <source>Remove Effect</source>
        <translation>Quitar efecto</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>Duplicar</translation>
    </message>
    <message>
        <source>Duplicate Effect</source>
        <translation>Duplicar efecto</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Cambiar nombre</translation>
    </message>
    <message>
        <source>Rename Effect</source>
        <translation>Cambiar nombre del efecto</translation>
    </message>
    <message>
        <source>Save…</source>
        <translation>Guardar…</translation>
    </message>
    <message>
        <source>Save the effect to a file</source>
        <translation>Guardar el efecto en un archivo</translation>
    </message>
    <message>
        <source>Save Effect</source>
        <translation>Guardar efecto</translation>
    </message>
    <message>
        <source>Open…</source>
        <translation>Abrir…</translation>
    </message>
    <message>
        <source>Add an effect from a file</source>
        <translation>Añadir un efecto desde un archivo</translation>
    </message>
    <message>
        <source>Open Effect</source>
        <translation>Abrir efecto</translation>
    </message>
    <message>
        <source>Choose an effect in the list to edit it.</source>
        <translation>Elija un efecto de la lista para editarlo.</translation>
    </message>
    <message>
        <source>Dim level</source>
        <translation>Nivel de atenuación</translation>
    </message>
    <message>
        <source>Tint</source>
        <translation>Tinte</translation>
    </message>
    <message>
        <source>Tint vividness</source>
        <translation>Intensidad del tinte</translation>
    </message>
    <message>
        <source>Hue</source>
        <translation>Tono</translation>
    </message>
    <message>
        <source>Tint hue</source>
        <translation>Tono del tinte</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>Azul</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>Rojo</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>Verde</translation>
    </message>
    <message>
        <source>Transfer curves of the effect</source>
        <translation>Curvas de transferencia del efecto</translation>
    </message>
    <message>
        <source>&amp;Screens:</source>
        <translation>&amp;Pantallas:</translation>
    </message>
    <message>
        <source>Affected screens</source>
        <translation>Pantallas afectadas</translation>
    </message>
    <message>
        <source>Switch off the other screens&apos; effects</source>
        <translation>Desactivar los efectos de las demás pantallas</translation>
    </message>
    <message>
        <source>Hot key of the effect</source>
        <translation>Atajo del efecto</translation>
    </message>
    <message>
        <source>Type a key combination</source>
        <translation>Pulse una combinación de teclas</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Borrar</translation>
    </message>
    <message>
        <source>Clear the hot key</source>
        <translation>Borrar el atajo</translation>
    </message>
    <message>
        <source>Switch &amp;on:</source>
        <translation>&amp;Activar:</translation>
    </message>
    <message>
        <source>When the effect switches on</source>
        <translation>Cuándo se activa el efecto</translation>
    </message>
    <message>
        <source>Time the effect switches on</source>
        <translation>Hora a la que se activa el efecto</translation>
    </message>
    <message>
        <source>Switch o&amp;ff:</source>
        <translation>&amp;Desactivar:</translation>
    </message>
    <message>
        <source>When the effect switches off</source>
        <translation>Cuándo se desactiva el efecto</translation>
    </message>
    <message>
        <source>Time the effect switches off</source>
        <translation>Hora a la que se desactiva el efecto</translation>
    </message>
    <message>
        <source>Location:</source>
        <translation>Ubicación:</translation>
    </message>
    <message>
        <source>Location used for sunrise and sunset</source>
        <translation>Ubicación usada para el amanecer y el atardecer</translation>
    </message>
    <message>
        <source>Choose the location for sunrise and sunset</source>
        <translation>Elegir la ubicación para el amanecer y el atardecer</translation>
    </message>
    <message>
        <source>Fade by &amp;hand:</source>
        <translation>Fundido &amp;manual:</translation>
    </message>
    <message>
        <source>Fade duration when switched by hand, in seconds</source>
        <translation>Duración del fundido al cambiar a mano, en segundos</translation>
    </message>
    <message>
        <source>Fade duration when switched by the schedule, in seconds</source>
        <translation>Duración del fundido al cambiar según la programación, en segundos</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Estado</translation>
    </message>
    <message>
        <source>Tenebrix Pro is &amp;active</source>
        <translation>Tenebrix Pro está act&amp;ivo</translation>
    </message>
    <message>
        <source>Activate at &amp;launch</source>
        <translation>Activar al i&amp;niciar</translation>
    </message>
    <message>
        <source>&amp;Continuously apply</source>
        <translation>Aplicar &amp;continuamente</translation>
    </message>
    <message>
        <source>Deactivate while the screen sa&amp;ver runs</source>
        <translation>Desactivar con el &amp;salvapantallas</translation>
    </message>
    <message>
        <source>Apply to color &amp;profile</source>
        <translation>Aplicar al perfil de c&amp;olor</translation>
    </message>
    <message>
        <source>Applying the color profile</source>
        <translation>Aplicación al perfil de color</translation>
    </message>
    <message>
        <source>Also writes the effect into each display&apos;s color profile, so that other color tools see it.</source>
        <translation>También escribe el efecto en el perfil de color de cada pantalla, para que otras herramientas de color lo vean.</translation>
    </message>
    <message>
        <source>Presence:</source>
        <translation>Presencia:</translation>
    </message>
    <message>
        <source>The tray icon is always there; this says whether the program also shows in the taskbar</source>
        <translation>El icono de la bandeja siempre está; esto indica si el programa aparece también en la barra de tareas</translation>
    </message>
    <message>
        <source>Show in the taskbar</source>
        <translation>Mostrar en la barra de tareas</translation>
    </message>
    <message>
        <source>Show in the tray</source>
        <translation>Mostrar en la bandeja del sistema</translation>
    </message>
    <message>
        <source>A panel on the screen tells what a hot key just did</source>
        <translation>Un panel en la pantalla indica lo que acaba de hacer un atajo</translation>
    </message>
    <message>
        <source>Open at lo&amp;gin</source>
        <translation>A&amp;brir al iniciar sesión</translation>
    </message>
    <message>
        <source>Start Tenebrix Pro when you log in to your desktop</source>
        <translation>Iniciar Tenebrix Pro al iniciar sesión en su escritorio</translation>
    </message>
    <message>
        <source>&amp;Updates…</source>
        <translation>Actuali&amp;zaciones…</translation>
    </message>
    <message>
        <source>Software update settings</source>
        <translation>Ajustes de actualización</translation>
    </message>
    <message>
        <source>Hot &amp;Keys…</source>
        <translation>Atajos de tec&amp;lado…</translation>
    </message>
    <message>
        <source>Adjustment hot keys</source>
        <translation>Atajos de ajuste</translation>
    </message>
    <message>
        <source>&amp;Invert colors</source>
        <translation>In&amp;vertir los colores</translation>
    </message>
    <message>
        <source>Overe&amp;xposure</source>
        <translation>Sob&amp;reexposición</translation>
    </message>
    <message>
        <source>HDTV lu&amp;minance (video range)</source>
        <translation>Luminancia &amp;HDTV (rango de vídeo)</translation>
    </message>
    <message>
        <source>&amp;Dim</source>
        <translation>Aten&amp;uar</translation>
    </message>
    <message>
        <source>Hot ke&amp;y:</source>
        <translation>Ata&amp;jo:</translation>
    </message>
    <message>
        <source>Choose Locatio&amp;n…</source>
        <translation>Ele&amp;gir ubicación…</translation>
    </message>
    <message>
        <source>Fade &amp;by schedule:</source>
        <translation>&amp;Fundido programado:</translation>
    </message>
    <message>
        <source>Show &amp;what hot keys change</source>
        <translation>Mostrar lo &amp;que hacen los atajos</translation>
    </message>
</context>
</TS>
