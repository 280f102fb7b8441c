// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The numbered commands of the main menu and the accelerators. The application, the document
// and the view receive them from the main frame by these numbers.
namespace CommandId {

inline constexpr int FileNew = 57600;
inline constexpr int FileOpen = 57601;
inline constexpr int FileSave = 57603;
// The recent files of the "Datei" menu, the newest first; one number each.
inline constexpr int RecentFileFirst = 57616;
inline constexpr int EditCopy = 57634;
inline constexpr int EditCut = 57635;
inline constexpr int EditPaste = 57637;
inline constexpr int EditUndo = 57643;
inline constexpr int AppAbout = 57664;
inline constexpr int AppExit = 57665;
inline constexpr int NextPane = 57680;
inline constexpr int PrevPane = 57681;
inline constexpr int ViewStatusBar = 59393;

inline constexpr int GameportMonitor = 32775;
inline constexpr int JoystickControl = 32776;
inline constexpr int LocoSettings = 32777;
inline constexpr int IoCardMonitor = 32778;
inline constexpr int LocoProgramming = 32779;
// The stop of every loco and the traffic monitor, numbered after the desk's own commands.
inline constexpr int StopAllLocos = 32790;
inline constexpr int TrafficMonitor = 32791;
inline constexpr int PhoneThrottles = 32792;
inline constexpr int KeyList = 32794;
inline constexpr int BrowserThrottles = 32795;
// Track power, on a station that lets the desk switch it.
inline constexpr int TrackPowerOn = 32796;
inline constexpr int TrackPowerOff = 32797;
// The station family and its port.
inline constexpr int StationSettings = 32798;

}  // namespace CommandId
