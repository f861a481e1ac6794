#include "platform/launcher.h"

#include <QFileInfo>
#include <QProcess>

namespace morva {

bool SystemLauncher::StartProgram(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    return QProcess::startDetached(path, QStringList());
}

bool SystemLauncher::FileExists(const QString& path) const {
    if (path.isEmpty()) {
        return false;
    }
    // Hidden here means what it does on this system: a name that begins with a dot.
    const QFileInfo info(path);
    return info.isFile() && !info.fileName().startsWith(QLatin1Char('.'));
}

} // namespace morva
