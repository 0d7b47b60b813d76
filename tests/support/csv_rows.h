#pragma once
// A store's CSV, row by row, each row's cells by column name: what the
// readouts of the plots are checked against.
#include "output/csv_writer.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace nodlux::testing {

inline std::vector<std::map<std::string, std::string>> CsvRows(const ResultStore& store) {
    std::vector<std::map<std::string, std::string>> rows;
    std::istringstream in(CsvText(store));
    std::string line;
    std::getline(in, line);
    std::vector<std::string> names;
    std::stringstream header(line);
    for (std::string name; std::getline(header, name, ',');) names.push_back(name);
    while (std::getline(in, line)) {
        std::map<std::string, std::string> row;
        std::stringstream cells(line + ",");
        std::string cell;
        for (std::size_t i = 0; i < names.size() && std::getline(cells, cell, ','); ++i)
            row[names[i]] = cell;
        rows.push_back(row);
    }
    return rows;
}

} // namespace nodlux::testing
