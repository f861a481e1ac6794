#pragma once

#include "editor/command_gate.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QStatusBar;

namespace morva {

class Module1;
class SvgPicture;

// The window the editor starts on: the title artwork, New, Edit and Exit, each beside a
// framed text, and a hint line for what the pointer is over.
class FrmTitle final : public QWidget {
    Q_OBJECT

public:
    explicit FrmTitle(Module1& module);

    QString StatusText() const;

    void imgNew_Click();
    void imgEdit_Click();
    void imgExit_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void SetTitleStatus(const QString& text);

    Module1& module_;
    SvgPicture* imgTitle = nullptr;
    SvgPicture* imgNew = nullptr;
    SvgPicture* imgEdit = nullptr;
    SvgPicture* imgExit = nullptr;
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* statusText_ = nullptr;
    CommandGate gate_;
};

} // namespace morva
