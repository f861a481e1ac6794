#pragma once

#include "editor/frm_about.h"
#include "editor/frm_main.h"
#include "editor/frm_select_shape.h"
#include "editor/frm_size.h"
#include "editor/frm_step_list.h"
#include "editor/frm_title.h"

#include <QList>
#include <QStringList>

class QApplication;

namespace morva {

class Launcher;
class Module1;

// The application-wide settings of the editor: its name, version, desktop file, Qt's own
// Japanese texts, the window icon and an end through UnloadAllForms only.
void SetUpEditorApplication(QApplication& app);

// The editor's windows, made hidden in their order as the title window loads, and wired to
// the document. main and the tests both build the editor through this one class.
class EditorWindows {
public:
    // keys and launcher find and start the system information tool; both outlive the windows.
    EditorWindows(Module1& module, KeyValues& keys, Launcher& launcher);
    ~EditorWindows();
    EditorWindows(const EditorWindows&) = delete;
    EditorWindows& operator=(const EditorWindows&) = delete;

    // Shows the title window, or, given a file that opens, the main window with it.
    void Start(const QStringList& files = {});

    Module1& module;
    FrmAbout frmAbout;
    FrmMain frmMain;
    FrmSelectShape frmSelectShape;
    FrmSize frmSize;
    FrmTitle frmTitle;
    // The step list, a window of the main window's own; made last, it goes first.
    FrmStepList frmStepList;

    // The windows UnloadAllForms closed, in the order it closed them.
    const QList<const QWidget*>& Unloaded() const { return closed_; }
    bool IsUnloaded(const QWidget* window) const { return closed_.contains(window); }

private:
    // UnloadAllForms: each window closes once, in the order they were made.
    void CloseAll();

    QList<const QWidget*> closed_;
};

} // namespace morva
