#include "editor/frm_about.h"

#include "editor/app_info.h"
#include "editor/artwork.h"
#include "platform/dialogs.h"
#include "platform/fixed_window.h"
#include "platform/launcher.h"
#include "platform/twips.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <array>
#include <cstring>

namespace morva {

namespace {

// The window and its controls in twips. A line's row is its left end, its top, its length
// and its thickness.
constexpr TwipsPlace kWindowPlace{2340, 1935, 5730, 3555};
constexpr TwipsPlace kPicIcon{240, 240, 480, 480};
constexpr TwipsPlace kLblTitle{1050, 240, 3885, 480};
constexpr TwipsPlace kLblVersion{1050, 780, 3885, 225};
constexpr TwipsPlace kLblDescription{1050, 1125, 3885, 1170};
// Both lines end at 5654, so each length is that edge minus its own left end. The lower line's
// top, 2460, is the upper one's 2445 plus its thickness of 15, which makes them touch.
constexpr TwipsPlace kLine1Upper{90, 2445, 5654 - 90, 15};   // Line1(1), 1 pixel
constexpr TwipsPlace kLine1Lower{105, 2460, 5654 - 105, 30}; // Line1(0), 2 pixels
constexpr TwipsPlace kLblDisclaimer{255, 2625, 3870, 825};
constexpr TwipsPlace kCmdOK{4245, 2625, 1380, 345};
constexpr TwipsPlace kCmdSysInfo{4260, 3075, 1380, 345};

// The value under kToolKey is used as the program's path as it stands. The one under kFolderKey is
// a folder, to which kToolInFolder is appended.
const QString kToolKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString kToolValue = QStringLiteral("PATH");
const QString kFolderKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
const QString kFolderValue = QStringLiteral("MSINFO");
// Joined with this system's separator, whatever the folder text ends with.
const QString kToolInFolder = QStringLiteral("/MSINFO32.EXE");

constexpr std::size_t kValueBufferSize = 1024;

// A picture box without a border, painting its icon at the screen's pixel ratio.
class PictureBox final : public QWidget {
public:
    PictureBox(QIcon icon, QWidget* parent) : QWidget(parent), icon_(std::move(icon)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The icon is painted to the widget's whole rectangle, so the geometry given to picIcon
        // alone decides the picture's size.
        icon_.paint(&painter, rect());
    }

private:
    QIcon icon_;
};

// Every text takes the palette's colour on the palette's window: black on the light desktop,
// and still readable on a dark one, where black would not be.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, TwipsPlace place) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place.Pixels());
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

QWidget* MakeLine(QWidget* parent, int index, TwipsPlace place, const QColor& color) {
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("Line1"));
    // Both lines share one object name, so this property is what tells them apart.
    line->setProperty("index", index);
    line->setGeometry(place.Pixels());
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, color);
    line->setPalette(palette);
    // A plain child widget does not fill itself with its palette's Window colour unless this is
    // on; without it the line would not show.
    line->setAutoFillBackground(true);
    return line;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, TwipsPlace place) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place.Pixels());
    return button;
}

} // namespace

FrmAbout::FrmAbout(Dialogs& boxes, KeyValues& registry, Launcher& launcher, QWidget* parent)
    : QDialog(parent), boxes_(boxes), registry_(registry), launcher_(launcher) {
    setObjectName(QStringLiteral("frmAbout"));
    // A dialog with a parent is transient for it, which also keeps it off the task bar.
    setWindowFlags(Qt::Dialog | kFixedBorder);
    setModal(true);
    setWindowTitle(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    setFixedSize(kWindowPlace.Pixels().size());
    // The client area, not the frame, stands where its twips say, as in every other window.
    setGeometry(kWindowPlace.Pixels());

    // Made in tab order: cmdOK first, so it has the focus when the window opens.
    cmdOK = MakeButton(this, "cmdOK", QStringLiteral("OK"), kCmdOK);
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    cmdSysInfo = MakeButton(this, "cmdSysInfo", QStringLiteral("ｼｽﾃﾑ情報(&S)..."), kCmdSysInfo);
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] { cmdSysInfo_Click(); });

    picIcon = new PictureBox(ApplicationIcon(), this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setGeometry(kPicIcon.Pixels());

    lblTitle = MakeLabel(this, "lblTitle", QStringLiteral("ｱﾌﾟﾘｹｰｼｮﾝ ﾀｲﾄﾙ"), kLblTitle);
    QFont titleFont = lblTitle->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblVersion = MakeLabel(this, "lblVersion", QStringLiteral("ﾊﾞｰｼﾞｮﾝ"), kLblVersion);
    lblDescription = MakeLabel(this, "lblDescription",
                               QStringLiteral("MORVAの問題を作成し、ステップごとに図形の種類、"
                                              "大きさと位置を編集するためのエディタです。"),
                               kLblDescription);
    MakeLine(this, 1, kLine1Upper, QColor(128, 128, 128));
    MakeLine(this, 0, kLine1Lower, Qt::white);
    lblDisclaimer = MakeLabel(this, "lblDisclaimer", QStringLiteral("警告: ..."), kLblDisclaimer);
    lblDisclaimer->hide();

    Form_Load();
}

void FrmAbout::Form_Load() {
    setWindowTitle(kApplicationTitle + QStringLiteral("のﾊﾞｰｼﾞｮﾝ情報"));
    lblVersion->setText(QStringLiteral("ﾊﾞｰｼﾞｮﾝ ") + kApplicationVersion);
    lblTitle->setText(kApplicationTitle);
}

void FrmAbout::cmdOK_Click() {
    accept();
}

// QDialog calls this for Escape and for closing the window, so those end with the same accepted
// result as the OK button.
void FrmAbout::reject() {
    cmdOK_Click();
}

void FrmAbout::cmdSysInfo_Click() {
    StartSysInfo();
}

void FrmAbout::StartSysInfo() {
    // A click queued while the message below is up must not look up and start a second time.
    if (startingSysInfo_) {
        return;
    }
    startingSysInfo_ = true;
    // Clears the flag on each way out, and only after the message has been closed, since the guard
    // lives to the end of the function.
    const auto done = qScopeGuard([this] { startingSysInfo_ = false; });

    QString sysInfoPath;
    // The folder is looked up only if this read fails. A path that is found but does not start
    // goes straight to the message.
    if (GetKeyValue(kLocalMachine, kToolKey, kToolValue, sysInfoPath)) {
        if (launcher_.StartProgram(sysInfoPath)) {
            return;
        }
    } else if (GetKeyValue(kLocalMachine, kFolderKey, kFolderValue, sysInfoPath)) {
        const QString file = sysInfoPath + kToolInFolder;
        if (launcher_.FileExists(file) && launcher_.StartProgram(file)) {
            return;
        }
    }
    boxes_.Message(QStringLiteral("現時点ではｼｽﾃﾑ情報を使用できません"), MessageIcon::None,
                   MessageButtons::Ok);
}

// Returns true with the value as text in keyVal, or false with keyVal emptied if the key cannot be
// opened or the value cannot be read. Each return closes the key first.
bool FrmAbout::GetKeyValue(KeyHandle keyRoot, const QString& keyName, const QString& subKeyRef,
                           QString& keyVal) {
    // Read rights only: asking for more is refused to a standard user on the machine's keys.
    KeyHandle key = kNoKey;
    if (registry_.OpenKey(keyRoot, keyName.toLocal8Bit(), kKeyRead, key) != KeyResult::Success) {
        keyVal.clear();
        registry_.CloseKey(key);
        return false;
    }

    std::array<char, kValueBufferSize> buffer{};
    std::uint32_t type = kValueNone;
    std::uint32_t size = kValueBufferSize;
    if (registry_.QueryValue(key, subKeyRef.toLocal8Bit(), type, buffer, size) !=
        KeyResult::Success) {
        keyVal.clear();
        registry_.CloseKey(key);
        return false;
    }

    // The reported size is capped at the buffer's, so the index below stays in range. One closing
    // NUL is dropped: the four bytes "abc\0" give a length of 3, and a size of 0 gives an empty
    // text.
    qsizetype length = std::min<qsizetype>(size, static_cast<qsizetype>(buffer.size()));
    if (length > 0 && buffer[static_cast<std::size_t>(length - 1)] == '\0') {
        --length;
    }
    switch (type) {
    case kValueString:
        keyVal = QString::fromLocal8Bit(buffer.data(), length);
        break;
    case kValueNumber32: {
        std::uint32_t bits = 0;
        // Goes from the last byte to the first because the lowest byte is stored first: 01 02 00
        // 00 becomes 0x00000201, or 513, whatever the host's byte order.
        for (std::size_t i = 4; i-- > 0;) {
            bits = (bits << 8) | static_cast<unsigned char>(buffer[i]);
        }
        std::int32_t number = 0;
        // Copies the bits unchanged into a signed number, so FF FF FF FF is written as -1.
        std::memcpy(&number, &bits, sizeof number);
        keyVal = QString::number(number);
        break;
    }
    default:
        break;
    }
    registry_.CloseKey(key);
    return true;
}

} // namespace morva
