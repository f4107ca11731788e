// The objects the shared-objects module registers at start-up besides the file
// lists and the shared values: the main window's bars and the services built
// with them. Here they hold their numbers only, so that everything is
// registered in its fixed order; each answers IFR_NOTHANDLED to every message
// until its own work is built.
#pragma once

#include "commons/SharedObjectIds.h"
#include "director/SharedObj.h"

template <long Id>
class NumberedObj : public SharedObj {
public:
    long GetRegID() override { return Id; }
};

class SOBJAutoHide : public NumberedObj<SOBJID_AUTOHIDE> {};
class SOBJTitleBar : public NumberedObj<SOBJID_TITLEBAR> {};
class SOBJMenuBar : public NumberedObj<SOBJID_MENUBAR> {};
class SOBJScreenTips : public NumberedObj<SOBJID_SCREENTIPS> {};
class SOBJCommandBar : public NumberedObj<SOBJID_COMMANDBAR> {};
class SOBJStatusBar : public NumberedObj<SOBJID_STATUSBAR> {};
class SOBJResizeFM : public NumberedObj<SOBJID_RESIZEFM> {};
class SOBJMinSize : public NumberedObj<SOBJID_MINSIZE> {};
class SOBJStrVar : public NumberedObj<SOBJID_STRVAR> {};
class SOBJShareFun : public NumberedObj<SOBJID_SHAREFUN> {};
