/*
 * Passes each open and query to KeyValueTable first and logs it afterwards with its result, failed
 * calls included, so a test can check what was asked for and in what order.
 */
#include "support/fake_hive.h"

namespace morva {

QByteArrayList FakeHive::OpenedKeys() const {
    QByteArrayList names;
    for (const OpenCall& o : opens) {
        names << o.keyName;
    }
    return names;
}

KeyResult FakeHive::OpenKey(KeyHandle parent, const QByteArray& keyName, std::uint32_t access,
                            KeyHandle& key) {
    const KeyResult result = KeyValueTable::OpenKey(parent, keyName, access, key);
    opens.push_back({parent, keyName, access, result});
    return result;
}

KeyResult FakeHive::QueryValue(KeyHandle key, const QByteArray& valueName, std::uint32_t& type,
                               std::span<char> data, std::uint32_t& size) {
    const KeyResult result = KeyValueTable::QueryValue(key, valueName, type, data, size);
    // data.size() is the room the caller offered, not the size reported back.
    queries.push_back({key, valueName, data.size(), result});
    return result;
}

} // namespace morva
