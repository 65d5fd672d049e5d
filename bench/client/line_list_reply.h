/*
 * Builds the reply from a running index and fixed values, so equal counts give identical bytes and
 * runs can be compared.
 */
#pragma once
// A /i/get_line_list reply of `lines` lines as the service sends it, for the
// client's benchmarks.
#include <QByteArray>

#include <nlohmann/json.hpp>

#include <string>

inline QByteArray lineListReply(int lines)
{
    using Json = nlohmann::ordered_json;
    // Columns are country, state, city and postal code, read below by position.
    const char *places[][4] = {{"US", "WA", "Seattle", "98101"}, {"GB", "ENG", "London", "EC1A"},
                               {"DE", "BE", "Berlin", "10115"}, {"JP", "13", "Tokyo", "100-0001"}};
    // Made an array up front so that zero lines give an empty list, not null.
    Json list = Json::array();
    for (int i = 0; i < lines; ++i) {
        const auto &place = places[i % 4];
        list.push_back({{"ip", "198.51." + std::to_string(100 + i / 250) + "." + std::to_string(i % 250)},
                        {"code", "AS7922"},
                        {"ping", ""},
                        {"country", place[0]},
                        {"city", place[2]},
                        {"isp", "AS7922"},
                        {"sn", "c24tMTIzNDU2Nzg5MGFiY2RlZmdoaWprbG1ub3BxcnN0dQ=="},
                        {"server", "eGx5VnlSJRYuJlVMflpwQykidFhTUlFSVFRWXVhdWVRdERAMHBxIAhAIBxsACA=="},
                        {"postal", place[3]},
                        {"state", place[1]},
                        {"forward", ""},
                        {"expireTime", 1900000000},
                        {"continent", "NA"},
                        {"server_region", "us-west"}});
    }
    return QByteArray::fromStdString(Json{{"code", 0}, {"msg", "success"}, {"ret_data", list}}.dump());
}
