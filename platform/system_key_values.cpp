/*
 * Fills two machine keys with the location of an installed system information program just before
 * a machine key is opened. OpenKey() searches, stores or removes the values, then leaves the
 * opening to KeyValueTable; later queries read what the last such open stored.
 */
#include "platform/system_key_values.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace morva {

namespace {

const QByteArray kToolKey = QByteArrayLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QByteArray kToolValue = QByteArrayLiteral("PATH");
const QByteArray kFolderKey = QByteArrayLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
const QByteArray kFolderValue = QByteArrayLiteral("MSINFO");

} // namespace

SystemKeyValues::SystemKeyValues() {
    // Refuses opens that ask for write rights. SetString() and RemoveKey() do not check this, so
    // OpenKey() can still refresh the values.
    SetReadOnly(kLocalMachine, true);
}

QStringList SystemKeyValues::SystemInformationPrograms() {
    // A hardware and system profiler first, then the desktops' own system monitors.
    return {QStringLiteral("hardinfo"),
            QStringLiteral("gnome-system-monitor"),
            QStringLiteral("plasma-systemmonitor"),
            QStringLiteral("mate-system-monitor"),
            QStringLiteral("xfce4-taskmanager"),
            QStringLiteral("lxtask")};
}

QString SystemKeyValues::FindSystemInformationProgram() {
    for (const QString& name : SystemInformationPrograms()) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty()) {
            return path;
        }
    }
    return QString();
}

KeyResult SystemKeyValues::OpenKey(KeyHandle parent, const QByteArray& keyName,
                                   std::uint32_t access, KeyHandle& key) {
    // Only an open directly under the root searches; one under an already open key uses the values
    // as they stand. The refresh must come before the base call, which reports NotFound for a key
    // not yet stored.
    if (parent == kLocalMachine) {
        const QString program = FindSystemInformationProgram();
        if (program.isEmpty()) {
            RemoveKey(kLocalMachine, kToolKey);
            RemoveKey(kLocalMachine, kFolderKey);
        } else {
            SetString(kLocalMachine, kToolKey, kToolValue, program.toLocal8Bit());
            SetString(kLocalMachine, kFolderKey, kFolderValue,
                      QFileInfo(program).absolutePath().toLocal8Bit());
        }
    }
    return KeyValueTable::OpenKey(parent, keyName, access, key);
}

} // namespace morva
