<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!--
  English wording for texts whose key is not its own English text, or whose key speaks of
  another desktop (System Preferences, Dock, Applications folder, Finder). Every other text is
  shown as its key. The context is the string table: "Localizable" for QVLocalizedString(),
  the table's name for QVLocalizedStringFromTable(), the form's class name for .ui files.
  Placeholders (%@, %1$@, %d) stay as they are in the key.
-->
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>QVFluxCheck</name>
    <message>
        <source>[%1$@ installed, might interfer %2$@.]</source>
        <translation>%2$@ also changes the colours of your displays. While both run they undo each other&apos;s changes: quit %2$@ or keep it switched off while you use %1$@.</translation>
    </message>
</context>
<context>
    <name>QVWebStoreUpdate</name>
    <message>
        <source>You will get only stable updates after this change. If you must downgrade to the previous stable release, download and reinstall the application from the website.</source>
        <translation>You will get only stable updates after this change. If you must go back to the previous stable release, download its package from the website and install it.</translation>
    </message>
</context>
<context>
    <name>Localizable</name>
    <message>
        <source>Launch at login is more reliable when Tenebrix Pro is located in the Applications folder.</source>
        <translation>Launch at login is more reliable when Tenebrix Pro is installed in a system folder such as /usr or /usr/local.</translation>
    </message>
    <message>
        <source>If the app is not launching at next login, try moving it to the Applications folder.</source>
        <translation>If Tenebrix Pro does not start at your next login, install it in /usr or /usr/local, or check the autostart settings of your desktop.</translation>
    </message>
    <message>
        <source>You should check at least one box in the preference panel relating to the screen effect, or Tenebrix Pro will have no visible effect on your screen.</source>
        <translation>Check at least one transform of the effect in the preferences window, or Tenebrix Pro will not change how your screen looks.</translation>
    </message>
    <message>
        <source>Open preferences...</source>
        <translation>Open Preferences…</translation>
    </message>
    <message>
        <source>Show in Dock</source>
        <translation>Show in the taskbar</translation>
    </message>
    <message>
        <source>Show in menu bar</source>
        <translation>Show in the tray</translation>
    </message>
</context>
</TS>
