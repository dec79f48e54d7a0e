// SPDX-License-Identifier: MIT
#include "CountryDisplayName.h"

#include <array>
#include <utility>

namespace {

// Upper-case ISO 3166-1 alpha-2 code → display name, in the order the
// location lists grew.
const std::array<std::pair<const char *, const char *>, 64> kCountryNames = {{
    {"DE", "Германия"},
    {"NL", "Нидерланды"},
    {"FR", "Франция"},
    {"GB", "Великобритания"},
    {"IE", "Ирландия"},
    {"SE", "Швеция"},
    {"NO", "Норвегия"},
    {"FI", "Финляндия"},
    {"DK", "Дания"},
    {"PL", "Польша"},
    {"CZ", "Чехия"},
    {"AT", "Австрия"},
    {"CH", "Швейцария"},
    {"ES", "Испания"},
    {"PT", "Португалия"},
    {"IT", "Италия"},
    {"BE", "Бельгия"},
    {"LU", "Люксембург"},
    {"EE", "Эстония"},
    {"LV", "Латвия"},
    {"LT", "Литва"},
    {"RO", "Румыния"},
    {"BG", "Болгария"},
    {"HU", "Венгрия"},
    {"SK", "Словакия"},
    {"SI", "Словения"},
    {"HR", "Хорватия"},
    {"RS", "Сербия"},
    {"MD", "Молдова"},
    {"UA", "Украина"},
    {"GR", "Греция"},
    {"US", "США"},
    {"CA", "Канада"},
    {"MX", "Мексика"},
    {"JP", "Япония"},
    {"KR", "Южная Корея"},
    {"SG", "Сингапур"},
    {"HK", "Гонконг"},
    {"TW", "Тайвань"},
    {"TH", "Таиланд"},
    {"VN", "Вьетнам"},
    {"ID", "Индонезия"},
    {"PH", "Филиппины"},
    {"MY", "Малайзия"},
    {"IN", "Индия"},
    {"AU", "Австралия"},
    {"NZ", "Новая Зеландия"},
    {"AE", "ОАЭ"},
    {"SA", "Саудовская Аравия"},
    {"TR", "Турция"},
    {"IL", "Израиль"},
    {"EG", "Египет"},
    {"IR", "Иран"},
    {"BR", "Бразилия"},
    {"AR", "Аргентина"},
    {"CL", "Чили"},
    {"CO", "Колумбия"},
    {"ZA", "ЮАР"},
    {"RU", "Россия"},
    {"BY", "Беларусь"},
    {"KZ", "Казахстан"},
    {"AM", "Армения"},
    {"GE", "Грузия"},
    {"AZ", "Азербайджан"},
}};

} // namespace

// Scans the table from the top and returns at the first equal key, so a code listed twice would
// get its earlier name. For "de" the key compared is "DE" and the result "Германия".
QString countryDisplayName(const QString &code)
{
    // The keys are upper case and the comparison below is case-sensitive, so the code is folded
    // first. Spaces are not trimmed: " de" matches nothing.
    QString upper = code.toUpper();
    for (const auto &[key, name] : kCountryNames) {
        // The keys are plain ASCII, so Latin-1 is enough for them; the names are Cyrillic and must
        // be decoded as UTF-8 or they would come out garbled.
        if (upper == QLatin1String(key))
            return QString::fromUtf8(name);
    }
    // Only whole codes match, so a three-letter "deu" ends here and comes back as "DEU".
    return upper;
}
