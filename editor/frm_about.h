#pragma once

#include "platform/key_values.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace morva {

class Dialogs;
class Launcher;

// The editor's version window: the application's name, icon and version, and a button that
// starts the system information tool named by the machine's key values.
class FrmAbout final : public QDialog {
    Q_OBJECT

public:
    // Modal over parent and transient for it; boxes puts up its message, registry and
    // launcher find and start the tool. All four must outlive the window.
    FrmAbout(Dialogs& boxes, KeyValues& registry, Launcher& launcher, QWidget* parent = nullptr);

    QWidget* picIcon = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* lblDisclaimer = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr;

    void Form_Load();
    void cmdOK_Click();
    void cmdSysInfo_Click();

    void StartSysInfo();
    // Reads the value subKeyRef of the key keyName under keyRoot into keyVal: a string as
    // it stands, a 32-bit number in decimal; a value of any other type leaves keyVal as it
    // was. False, with keyVal empty, when the key or the value is missing or the value is
    // longer than 1024 bytes.
    bool GetKeyValue(KeyHandle keyRoot, const QString& keyName, const QString& subKeyRef,
                     QString& keyVal);

public slots:
    // Esc and the close box press cmdOK.
    void reject() override;

private:
    Dialogs& boxes_;
    KeyValues& registry_;
    Launcher& launcher_;
    bool startingSysInfo_ = false;
};

} // namespace morva
