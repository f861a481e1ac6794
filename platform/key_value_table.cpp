/*
 * Keeps registry-like keys in a sorted map from root and normalised path to values, and hands out
 * numbered handles to them. Names given by callers are lower-cased on the way in, so lookups
 * ignore ASCII case. OpenKey() turns a parent and a name into a stored root and path; QueryValue()
 * looks that path up afresh on each call, so a handle sees values set or removed after it was
 * opened.
 */
#include "platform/key_value_table.h"

#include <cstring>

namespace morva {

bool KeyValueTable::IsRoot(KeyHandle handle) {
    // The four roots are consecutive numbers, 0x80000000 to 0x80000003, so a range check covers
    // them.
    return handle >= kClassesRoot && handle <= kUsers;
}

// Lower case, without the backslashes at either end; empty names the key itself.
QByteArray KeyValueTable::Path(const QByteArray& keyName) {
    QByteArray path = keyName.toLower();
    while (path.startsWith('\\')) {
        path.remove(0, 1);
    }
    while (path.endsWith('\\')) {
        path.chop(1);
    }
    return path;
}

QByteArray KeyValueTable::Join(const QByteArray& path, const QByteArray& keyName) {
    const QByteArray tail = Path(keyName);
    // An empty side adds no backslash: a name directly under a root gets no leading one, and an
    // empty name gives the parent itself.
    if (path.isEmpty() || tail.isEmpty()) {
        return path + tail;
    }
    return path + '\\' + tail;
}

// A key exists when it holds values or lies on the path of one that does.
bool KeyValueTable::KeyExists(KeyHandle root, const QByteArray& path) const {
    if (path.isEmpty()) {
        return true;
    }
    const QByteArray below = path + '\\';
    // Sorted order puts other names between a key and the keys below it: for "soft", "soft-x"
    // comes before "soft\app" because '-' sorts before the backslash. Such a neighbour is passed
    // over; the first path that no longer begins with "soft" ends the search.
    for (auto it = keys_.lower_bound({root, path}); it != keys_.end() && it->first.first == root;
         ++it) {
        if (it->first.second == path || it->first.second.startsWith(below)) {
            return true;
        }
        if (!it->first.second.startsWith(path)) {
            break;
        }
    }
    return false;
}

void KeyValueTable::SetValue(KeyHandle root, const QByteArray& keyName, const QByteArray& valueName,
                             Value value) {
    // Makes the key if needed and replaces a value of the same name. Read-only roots are not
    // consulted here, only in OpenKey().
    keys_[{root, Path(keyName)}].insert(valueName.toLower(), std::move(value));
}

void KeyValueTable::SetString(KeyHandle root, const QByteArray& keyName,
                              const QByteArray& valueName, const QByteArray& text) {
    QByteArray data = text;
    data.append('\0');
    SetValue(root, keyName, valueName, Value{kValueString, data});
}

void KeyValueTable::RemoveKey(KeyHandle root, const QByteArray& keyName) {
    // Removes this path alone. Keys below it stay, and while one does KeyExists() still finds this
    // path.
    keys_.erase({root, Path(keyName)});
}

void KeyValueTable::SetReadOnly(KeyHandle root, bool readOnly) {
    // Removing first keeps a root from being listed twice.
    readOnlyRoots_.removeAll(root);
    if (readOnly) {
        readOnlyRoots_.append(root);
    }
}

KeyResult KeyValueTable::OpenKey(KeyHandle parent, const QByteArray& keyName, std::uint32_t access,
                                 KeyHandle& key) {
    OpenKeyEntry entry{parent, QByteArray()};
    if (!IsRoot(parent)) {
        const auto it = open_.find(parent);
        if (it == open_.end()) {
            return KeyResult::InvalidHandle;
        }
        entry = it->second;
    }
    entry.path = Join(entry.path, keyName);
    if (!KeyExists(entry.root, entry.path)) {
        return KeyResult::NotFound;
    }
    // Only the rights asked for matter: kKeyRead (0x20019) shares no bit with kKeyWriteRights
    // (0x26), so reading a read-only root is allowed. A missing key is reported as NotFound before
    // this check.
    if ((access & kKeyWriteRights) != 0 && readOnlyRoots_.contains(entry.root)) {
        return KeyResult::AccessDenied;
    }
    key = nextHandle_++;
    open_.emplace(key, entry);
    return KeyResult::Success;
}

KeyResult KeyValueTable::QueryValue(KeyHandle key, const QByteArray& valueName, std::uint32_t& type,
                                    std::span<char> data, std::uint32_t& size) {
    const auto it = open_.find(key);
    if (it == open_.end()) {
        return KeyResult::InvalidHandle;
    }
    const auto values = keys_.find({it->second.root, it->second.path});
    if (values == keys_.end()) {
        return KeyResult::NotFound; // a key with no values of its own, or removed while open
    }
    const auto value = values->second.constFind(valueName.toLower());
    if (value == values->second.constEnd()) {
        return KeyResult::NotFound;
    }
    // Type and size are set before the fit is checked, so a caller can pass an empty buffer to
    // learn the length. "abc" put by SetString() needs 4 bytes; a 3-byte buffer gets MoreData.
    type = value->type;
    size = static_cast<std::uint32_t>(value->data.size());
    if (data.size() < static_cast<std::size_t>(value->data.size())) {
        return KeyResult::MoreData;
    }
    if (size > 0) {
        std::memcpy(data.data(), value->data.constData(), size);
    }
    return KeyResult::Success;
}

KeyResult KeyValueTable::CloseKey(KeyHandle key) {
    // Roots are never in open_, so closing one succeeds and changes nothing. Closing another
    // handle twice gives InvalidHandle the second time.
    if (IsRoot(key)) {
        return KeyResult::Success;
    }
    return open_.erase(key) == 1 ? KeyResult::Success : KeyResult::InvalidHandle;
}

} // namespace morva
