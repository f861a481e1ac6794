#pragma once

#include "editor/editor_windows.h"
#include "editor/module1.h"
#include "platform/launcher.h"
#include "platform/qt_dialogs.h"
#include "platform/system_key_values.h"

class QApplication;

namespace morva {

class FontStart;

// The editor as its program makes it, from the application's settings to its hidden windows:
// the font configuration's read goes on beside all that needs no font, and is waited for
// just before the windows. The program and the open benchmark both make the editor so.
class EditorSession {
public:
    EditorSession(QApplication& app, FontStart& fonts);
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

private:
    // Marks a step of the making between members, which are made in their order.
    struct Made {};
    static Made SetUpApplication(QApplication& app);
    static Made TakeFonts(FontStart& fonts);

    Made applicationSetUp_;

public:
    QtDialogs dialogs;
    Module1 module;
    SystemKeyValues keys;
    SystemLauncher launcher;

private:
    Made fontsTaken_;

public:
    EditorWindows windows;
};

} // namespace morva
