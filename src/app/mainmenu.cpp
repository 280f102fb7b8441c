// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainmenu.h"

#include "commandids.h"

namespace {

constexpr MainMenuItem MenuItems[] = {
    // The key is the accelerator's; written here so the menu names it in the desk's words.
    {"&Datei", "Ö&ffnen...\tStrg+O", CommandId::FileOpen, "Öffnen einer Rudevira Datei"},
    // The recent files come in after this separator, when there are any.
    {"&Datei", nullptr, 0, nullptr},
    {"&Datei", "Be&enden", CommandId::AppExit, nullptr},
    {"Steuerung", "Regler an Joystick-Ports", CommandId::JoystickControl, nullptr},
    {"Steuerung", "Handy-Regler (WiThrottle)", CommandId::PhoneThrottles,
     "Handys und Tablets mit einer WiThrottle-kompatiblen App als Regler zulassen"},
    // The keys are the desk's own (Esc, Pause); the item only names the first of them.
    {"Steuerung", "Alle Loks anhalten\tEsc", CommandId::StopAllLocos,
     "Alle Loks sofort auf Fahrstufe 0, Richtung und Licht bleiben"},
    {"Steuerung", "Gleisspannung ein", CommandId::TrackPowerOn,
     "Die Zentrale schaltet das Gleis ein"},
    {"Steuerung", "Gleisspannung aus", CommandId::TrackPowerOff,
     "Die Zentrale schaltet das Gleis aus"},
    {"&Ansicht", "&Status Bar", CommandId::ViewStatusBar, nullptr},
    {"&Ansicht", "Datenverkehr...", CommandId::TrafficMonitor,
     "Zeigt jeden Austausch mit der Zentrale"},
    {"&Ansicht", "Browser-Regler...", CommandId::BrowserThrottles,
     "Browser als Regler zulassen: Adresse mit Schlüssel und QR-Code"},
    {"Optionen", "Lok Einstellungen...", CommandId::LocoSettings,
     "Neuerstellen / Ändern der Lokdefinitionen"},
    {"Optionen", "Zentrale...", CommandId::StationSettings,
     "Zentrale und Schnittstelle wählen und die Verbindung testen"},
    {"Optionen", nullptr, 0, nullptr},
    {"Optionen", "Gameport Eingänge anzeigen", CommandId::GameportMonitor, nullptr},
    {"Optionen", "Analogwertkarte anzeigen...", CommandId::IoCardMonitor,
     "Analogwertkarte anzeigen..."},
    {"Optionen", nullptr, 0, nullptr},
    {"Optionen", "Lok Programmierung...", CommandId::LocoProgramming,
     "Einfache Lok-Empfänger Programmierung..."},
    {"&Hilfe", "&Tastenbelegung", CommandId::KeyList, "Welche Taste am Pult was tut"},
    {"&Hilfe", "&Über Movena...", CommandId::AppAbout, "Anzeige von Programminfo"},
};

constexpr MainAccelerator Accelerators[] = {
    {Qt::CTRL | Qt::Key_N, CommandId::FileNew},
    {Qt::CTRL | Qt::Key_O, CommandId::FileOpen},
    {Qt::CTRL | Qt::Key_S, CommandId::FileSave},
    {Qt::CTRL | Qt::Key_Z, CommandId::EditUndo},
    {Qt::ALT | Qt::Key_Backspace, CommandId::EditUndo},
    {Qt::CTRL | Qt::Key_X, CommandId::EditCut},
    {Qt::SHIFT | Qt::Key_Delete, CommandId::EditCut},
    {Qt::CTRL | Qt::Key_C, CommandId::EditCopy},
    {Qt::CTRL | Qt::Key_Insert, CommandId::EditCopy},
    {Qt::CTRL | Qt::Key_V, CommandId::EditPaste},
    {Qt::SHIFT | Qt::Key_Insert, CommandId::EditPaste},
    {QKeyCombination(Qt::Key_F6), CommandId::NextPane},
    {Qt::SHIFT | Qt::Key_F6, CommandId::PrevPane},
};

}  // namespace

std::span<const MainMenuItem> MainMenuItems() { return MenuItems; }
std::span<const MainAccelerator> MainAccelerators() { return Accelerators; }
