#pragma once

#include "platform/key_values.h"

#include <QHash>
#include <QList>
#include <map>

namespace morva {

// Keys and values held in memory. A root may be read-only, as the machine's keys are for a
// standard user: opening a key there with any right to change it is refused.
class KeyValueTable : public KeyValues {
public:
    struct Value {
        std::uint32_t type = kValueNone;
        QByteArray data;
    };

    // Puts a value, making its key. keyName is a path of names joined by backslashes.
    void SetValue(KeyHandle root, const QByteArray& keyName, const QByteArray& valueName,
                  Value value);
    void SetString(KeyHandle root, const QByteArray& keyName, const QByteArray& valueName,
                   const QByteArray& text); // stored with its terminating zero byte
    void RemoveKey(KeyHandle root, const QByteArray& keyName);
    void SetReadOnly(KeyHandle root, bool readOnly);

    int OpenKeyCount() const { return static_cast<int>(open_.size()); }

    KeyResult OpenKey(KeyHandle parent, const QByteArray& keyName, std::uint32_t access,
                      KeyHandle& key) override;
    KeyResult QueryValue(KeyHandle key, const QByteArray& valueName, std::uint32_t& type,
                         std::span<char> data, std::uint32_t& size) override;
    KeyResult CloseKey(KeyHandle key) override;

private:
    struct OpenKeyEntry {
        KeyHandle root;
        QByteArray path;
    };
    static bool IsRoot(KeyHandle handle);
    bool KeyExists(KeyHandle root, const QByteArray& path) const;
    static QByteArray Path(const QByteArray& keyName);
    static QByteArray Join(const QByteArray& path, const QByteArray& keyName);

    // (root, lower-case path) -> lower-case value name -> value
    std::map<std::pair<KeyHandle, QByteArray>, QHash<QByteArray, Value>> keys_;
    QList<KeyHandle> readOnlyRoots_;
    std::map<KeyHandle, OpenKeyEntry> open_;
    KeyHandle nextHandle_ = 1;
};

} // namespace morva
