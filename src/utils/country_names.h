#pragma once

#include <QString>

// The English short names of the countries by their ISO 3166-1 alpha-2
// codes.
namespace country_names {

// The English name of the country with this two-letter code (either case),
// or the empty text for a code that is not assigned.
QString englishName(const QString &code);

} // namespace country_names
