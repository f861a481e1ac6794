#pragma once

#include "platform/key_value_table.h"

#include <QByteArrayList>
#include <vector>

namespace morva {

// A registry for tests: the values the test puts, and a record of every open and query.
class FakeHive final : public KeyValueTable {
public:
    struct OpenCall {
        KeyHandle parent;
        QByteArray keyName;
        std::uint32_t access;
        KeyResult result;
    };
    struct QueryCall {
        KeyHandle key;
        QByteArray valueName;
        std::size_t bufferSize;
        KeyResult result;
    };

    std::vector<OpenCall> opens;
    std::vector<QueryCall> queries;

    QByteArrayList OpenedKeys() const; // every key asked for, found or not

    KeyResult OpenKey(KeyHandle parent, const QByteArray& keyName, std::uint32_t access,
                      KeyHandle& key) override;
    KeyResult QueryValue(KeyHandle key, const QByteArray& valueName, std::uint32_t& type,
                         std::span<char> data, std::uint32_t& size) override;
};

} // namespace morva
