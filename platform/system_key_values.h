#pragma once

#include "platform/key_value_table.h"

#include <QString>
#include <QStringList>

namespace morva {

// This desktop's answer to the two machine values that name the system information tool:
// "PATH" under SOFTWARE\Microsoft\Shared Tools\MSINFO holds the full path of the first
// program of SystemInformationPrograms() found on PATH, "MSINFO" under
// SOFTWARE\Microsoft\Shared Tools Location its folder. With none installed both are
// missing. The search runs on each open of a machine key, so a tool installed while the
// editor runs is found, and nothing is searched before the first open. The machine's keys
// are read-only, as they are for a standard user.
class SystemKeyValues final : public KeyValueTable {
public:
    SystemKeyValues();

    // In the order searched.
    static QStringList SystemInformationPrograms();
    // The full path of the first one found, or an empty text.
    static QString FindSystemInformationProgram();

    KeyResult OpenKey(KeyHandle parent, const QByteArray& keyName, std::uint32_t access,
                      KeyHandle& key) override;
};

} // namespace morva
