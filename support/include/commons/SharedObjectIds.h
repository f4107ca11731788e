// Numbers of the shared objects and the system-wide message numbers that the
// shared-objects module answers and sends. Modules include this to talk to
// the shared objects through InterfaceOBJ.
#pragma once

// Shared objects registered by the shared-objects module.
inline constexpr long SOBJID_MENUBAR = 1;
inline constexpr long SOBJID_TITLEBAR = 2;
inline constexpr long SOBJID_STATUSBAR = 3;
inline constexpr long SOBJID_COMMANDBAR = 4;
inline constexpr long SOBJID_RESIZEFM = 5;
inline constexpr long SOBJID_AUTOHIDE = 7;
inline constexpr long SOBJID_SCREENTIPS = 15;
inline constexpr long SOBJID_MINSIZE = 17;
inline constexpr long SOBJID_FILELIST = 18;
inline constexpr long SOBJID_STRVAR = 19;
inline constexpr long SOBJID_SELECTEDFILE = 21;
inline constexpr long SOBJID_PTRSHAREOBJ = 25;
inline constexpr long SOBJID_SHAREFUN = 26;
// Numbers other parts send to, with no object of this module behind them.
inline constexpr long SOBJID_PREFERENCE = 14;
inline constexpr long SOBJID_DOWHAT = 16;
inline constexpr long SOBJID_PROGRESSBAR = 23;
// The host program's objects.
inline constexpr long SOBJID_HOSTSKIN = 8;
inline constexpr long SOBJID_HOSTWNDMSG = 9;
inline constexpr long SOBJID_HOSTRESOURCE = 10;

// System-wide message numbers.
inline constexpr unsigned int IFM_RELAYOUT = 10;
inline constexpr unsigned int IFM_BUTTONLIST = 100;
inline constexpr unsigned int IFM_AUTOHIDESTATE = 1000;
inline constexpr unsigned int IFM_AUTOHIDE = 0x80000000u;
inline constexpr unsigned int IFM_HOSTRESOURCE = 0x80000001u;
inline constexpr unsigned int IFM_WNDMSG = 0x80000002u;
inline constexpr unsigned int IFM_CMDBAR = 0x80000003u;
inline constexpr unsigned int IFM_MENU = 0x80000004u;
inline constexpr unsigned int IFM_DOWHAT = 0x80000006u;
inline constexpr unsigned int IFM_STRVAR = 0x80000007u;
inline constexpr unsigned int IFM_SKINCHANGE = 0x8000000au;
inline constexpr unsigned int IFM_RESIZEFRAME = 0x8000000cu;
inline constexpr unsigned int IFM_SHAREDVALUE = 0x8000000eu;
inline constexpr unsigned int IFM_SHAREDVALUE2 = 0x80000012u;
inline constexpr unsigned int IFM_HELP = 0x80000011u;
inline constexpr unsigned int IFM_SETTINGS_NOTIFY = 0x80000013u;
inline constexpr unsigned int IFM_SETTINGS_GET = 0x80000014u;

// Messages of the file lists (objects 18 and 21); w is the entry index.
inline constexpr unsigned int FLM_COUNT = 1;
inline constexpr unsigned int FLM_INSERT = 2;
inline constexpr unsigned int FLM_REMOVE = 3;
inline constexpr unsigned int FLM_REMOVEALL = 4;
inline constexpr unsigned int FLM_GETPATH = 5;
inline constexpr unsigned int FLM_SETPATH = 6;

// Sub-codes of the shared values (object 25); w is the key.
inline constexpr unsigned int SVS_GET = 0;
inline constexpr unsigned int SVS_SET = 1;

// IFM_WNDMSG sub-codes: delivery to a subscriber, subscribe, unsubscribe.
inline constexpr unsigned int WNDMSG_DELIVER = 0;
inline constexpr unsigned int WNDMSG_SUBSCRIBE = 1;
inline constexpr unsigned int WNDMSG_UNSUBSCRIBE = 2;
// A subscriber's answer to a first-pass delivery that consumes the message.
inline constexpr long WNDMSG_CONSUMED = 2;
