# SPDX-License-Identifier: MIT
#
# Turns the string tables under strings/ into C++:
#
#   cmake -DSTRINGS_DIR=<dir> -DOUTPUT_DIR=<dir> [-DSTAMP_FILE=<file>]
#         -P GenerateLocalizations.cmake
#
# STRINGS_DIR holds manifest.json (the languages, the parameters of the entries
# built from arguments, the plural selectors) and one <code>.json per language
# that maps every key to its text. Placeholders are written {name}; a plural
# entry is an object with one text per plural category of its language.
#
# Generated, in OUTPUT_DIR:
#   AppLocalizations.h/.cpp    the abstract table (one pure virtual accessor per
#                              key) and lookupAppLocalizations()
#   AppLocalizations<Xx>.h/.cpp  one implementation per language
#   LocalizedStrings.h/.cpp    the QObject that publishes a table to QML
#
# Every inconsistency stops the script with an error naming the language and
# the key, so a broken table fails the build: a key missing from a language or
# unknown to the source language, an empty text, a placeholder that is not a
# parameter of its entry, a parameter that a text leaves out, a plural entry
# without exactly the categories of its language.
#
# Files are rewritten only when their content changes (the build lists them as
# byproducts of STAMP_FILE), so editing one language recompiles that language.

cmake_minimum_required(VERSION 3.25)

foreach(required STRINGS_DIR OUTPUT_DIR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "l10n: ${required} is not set")
  endif()
endforeach()

function(l10n_fail text)
  message(FATAL_ERROR "l10n: ${text}")
endfunction()

function(l10n_write_if_changed path content)
  if(EXISTS "${path}")
    file(READ "${path}" previous)
    if(previous STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${content}")
endfunction()

function(l10n_read_json out path)
  if(NOT EXISTS "${path}")
    l10n_fail("${path} does not exist")
  endif()
  file(READ "${path}" text)
  string(JSON type ERROR_VARIABLE error TYPE "${text}")
  if(error)
    l10n_fail("${path} is not valid JSON: ${error}")
  endif()
  if(NOT type STREQUAL "OBJECT")
    l10n_fail("${path} must hold a JSON object")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Upper-cases the first letter: "daysAgo" -> "DaysAgo", "ru" -> "Ru".
function(l10n_capitalize out word)
  string(SUBSTRING "${word}" 0 1 first)
  string(SUBSTRING "${word}" 1 -1 rest)
  string(TOUPPER "${first}" first)
  set(${out} "${first}${rest}" PARENT_SCOPE)
endfunction()

# A C++ UTF-16 string literal holding text.
function(l10n_cpp_literal out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  set(${out} "QStringLiteral(\"${text}\")" PARENT_SCOPE)
endfunction()

# The C++ expression that builds text for entry key of language lang: string
# literals and arguments joined with "+". Numbers go in as plain ASCII digits
# without grouping (QString::number), strings unchanged.
function(l10n_expression out lang key text)
  set(names ${param_names_${key}})
  set(types ${param_types_${key}})
  set(expression "")
  set(used "")
  set(rest "${text}")
  while(TRUE)
    string(REGEX MATCH "{[A-Za-z_][A-Za-z0-9_]*}" placeholder "${rest}")
    if(placeholder STREQUAL "")
      break()
    endif()
    string(FIND "${rest}" "${placeholder}" at)
    string(SUBSTRING "${rest}" 0 ${at} literal)
    string(LENGTH "${placeholder}" placeholder_length)
    math(EXPR after "${at} + ${placeholder_length}")
    string(SUBSTRING "${rest}" ${after} -1 rest)
    string(REGEX REPLACE "^{(.*)}$" "\\1" name "${placeholder}")

    list(FIND names "${name}" index)
    if(index EQUAL -1)
      l10n_fail("${lang}.json: \"${key}\" uses {${name}}, which is not a parameter of this entry")
    endif()
    list(GET types ${index} type)
    if(type STREQUAL "int")
      set(argument "QString::number(${name})")
    else()
      set(argument "${name}")
    endif()

    if(NOT literal STREQUAL "")
      l10n_cpp_literal(piece "${literal}")
      if(expression STREQUAL "")
        set(expression "${piece}")
      else()
        string(APPEND expression " + ${piece}")
      endif()
    endif()
    if(expression STREQUAL "")
      set(expression "${argument}")
    else()
      string(APPEND expression " + ${argument}")
    endif()
    list(APPEND used "${name}")
  endwhile()
  if(NOT rest STREQUAL "")
    l10n_cpp_literal(piece "${rest}")
    if(expression STREQUAL "")
      set(expression "${piece}")
    else()
      string(APPEND expression " + ${piece}")
    endif()
  endif()
  foreach(name IN LISTS names)
    list(FIND used "${name}" index)
    if(index EQUAL -1)
      l10n_fail("${lang}.json: \"${key}\" leaves out its parameter {${name}}")
    endif()
  endforeach()
  set(${out} "${expression}" PARENT_SCOPE)
endfunction()

# ---- The manifest --------------------------------------------------------

l10n_read_json(manifest "${STRINGS_DIR}/manifest.json")
string(JSON source_language ERROR_VARIABLE error GET "${manifest}" sourceLanguage)
if(error)
  l10n_fail("manifest.json: sourceLanguage is missing")
endif()

set(known_categories zero one two few many other)
set(languages "")
string(JSON language_count LENGTH "${manifest}" languages)
if(language_count EQUAL 0)
  l10n_fail("manifest.json lists no languages")
endif()
math(EXPR last_language "${language_count} - 1")
foreach(i RANGE ${last_language})
  string(JSON code GET "${manifest}" languages ${i} code)
  if(NOT code MATCHES "^[a-z][a-z][a-z]?$")
    l10n_fail("manifest.json: \"${code}\" is not a two- or three-letter language code")
  endif()
  if(code IN_LIST languages)
    l10n_fail("manifest.json lists \"${code}\" twice")
  endif()
  list(APPEND languages ${code})

  string(JSON direction GET "${manifest}" languages ${i} textDirection)
  if(direction STREQUAL "ltr")
    set(direction_${code} "Qt::LeftToRight")
  elseif(direction STREQUAL "rtl")
    set(direction_${code} "Qt::RightToLeft")
  else()
    l10n_fail("manifest.json: textDirection of \"${code}\" must be \"ltr\" or \"rtl\"")
  endif()

  set(categories "")
  string(JSON category_count LENGTH "${manifest}" languages ${i} pluralCategories)
  math(EXPR last_category "${category_count} - 1")
  foreach(c RANGE ${last_category})
    string(JSON category GET "${manifest}" languages ${i} pluralCategories ${c})
    if(NOT category IN_LIST known_categories)
      l10n_fail("manifest.json: \"${category}\" is not a plural category")
    endif()
    list(APPEND categories ${category})
  endforeach()
  if(NOT "other" IN_LIST categories)
    l10n_fail("manifest.json: the plural categories of \"${code}\" must include \"other\"")
  endif()
  set(plural_categories_${code} ${categories})
endforeach()
if(NOT source_language IN_LIST languages)
  l10n_fail("manifest.json: the source language \"${source_language}\" is not among the languages")
endif()

set(parameterised_keys "")
string(JSON parameter_count LENGTH "${manifest}" parameters)
if(parameter_count GREATER 0)
  math(EXPR last_parameter "${parameter_count} - 1")
  foreach(i RANGE ${last_parameter})
    string(JSON key MEMBER "${manifest}" parameters ${i})
    set(names "")
    set(types "")
    string(JSON count LENGTH "${manifest}" parameters "${key}")
    if(count EQUAL 0)
      l10n_fail("manifest.json: \"${key}\" is listed with no parameters")
    endif()
    math(EXPR last "${count} - 1")
    foreach(p RANGE ${last})
      string(JSON declaration GET "${manifest}" parameters "${key}" ${p})
      if(NOT declaration MATCHES "^(int|string) ([a-z][A-Za-z0-9]*)$")
        l10n_fail("manifest.json: parameter \"${declaration}\" of \"${key}\" must read \"int <name>\" or \"string <name>\"")
      endif()
      if(CMAKE_MATCH_2 IN_LIST names)
        l10n_fail("manifest.json: \"${key}\" declares {${CMAKE_MATCH_2}} twice")
      endif()
      list(APPEND types ${CMAKE_MATCH_1})
      list(APPEND names ${CMAKE_MATCH_2})
    endforeach()
    set(param_names_${key} ${names})
    set(param_types_${key} ${types})
    list(APPEND parameterised_keys ${key})
  endforeach()
endif()

set(plural_keys "")
string(JSON plural_count ERROR_VARIABLE error LENGTH "${manifest}" plurals)
if(NOT error AND plural_count GREATER 0)
  math(EXPR last_plural "${plural_count} - 1")
  foreach(i RANGE ${last_plural})
    string(JSON key MEMBER "${manifest}" plurals ${i})
    string(JSON selector GET "${manifest}" plurals "${key}")
    list(FIND param_names_${key} "${selector}" index)
    if(index EQUAL -1)
      l10n_fail("manifest.json: the plural selector {${selector}} of \"${key}\" is not one of its parameters")
    endif()
    list(GET param_types_${key} ${index} type)
    if(NOT type STREQUAL "int")
      l10n_fail("manifest.json: the plural selector {${selector}} of \"${key}\" must be an int")
    endif()
    set(plural_selector_${key} ${selector})
    list(APPEND plural_keys ${key})
  endforeach()
endif()

# ---- The source language fixes the keys ----------------------------------

l10n_read_json(source_table "${STRINGS_DIR}/${source_language}.json")
string(JSON key_count LENGTH "${source_table}")
set(keys "")
math(EXPR last_key "${key_count} - 1")
foreach(i RANGE ${last_key})
  string(JSON key MEMBER "${source_table}" ${i})
  if(NOT key MATCHES "^[a-z][A-Za-z0-9]*$")
    l10n_fail("${source_language}.json: \"${key}\" is not a lowerCamelCase identifier")
  endif()
  list(APPEND keys ${key})
endforeach()
foreach(key IN LISTS parameterised_keys)
  if(NOT key IN_LIST keys)
    l10n_fail("manifest.json declares parameters for \"${key}\", which ${source_language}.json lacks")
  endif()
endforeach()

# Names the generated classes use for their own members; no key may take one.
set(member_names localeName textDirection supportedLanguages table setTable
    languageChanged languageCode rightToLeft layoutDirection pick pickText
    pickFunction setLanguage
    follow attach fromEngine create entryFunction objectName parent
    deleteLater destroyed)
foreach(key IN LISTS keys)
  l10n_capitalize(capitalized "${key}")
  foreach(name "${key}" "format${capitalized}" "${key}Function")
    if(name IN_LIST member_names)
      l10n_fail("${source_language}.json: \"${key}\" clashes with the generated member \"${name}\"")
    endif()
    list(APPEND member_names "${name}")
  endforeach()
endforeach()

# ---- Every language: the same keys, sound texts --------------------------

foreach(lang IN LISTS languages)
  l10n_read_json(table "${STRINGS_DIR}/${lang}.json")
  string(JSON count LENGTH "${table}")
  set(missing "")
  foreach(key IN LISTS keys)
    string(JSON type ERROR_VARIABLE error TYPE "${table}" "${key}")
    if(error)
      list(APPEND missing ${key})
    endif()
  endforeach()
  if(missing)
    list(JOIN missing ", " missing)
    l10n_fail("${lang}.json is missing: ${missing}")
  endif()
  list(LENGTH keys expected)
  if(NOT count EQUAL expected)
    set(unknown "")
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON key MEMBER "${table}" ${i})
      if(NOT key IN_LIST keys)
        list(APPEND unknown ${key})
      endif()
    endforeach()
    list(JOIN unknown ", " unknown)
    l10n_fail("${lang}.json has keys that ${source_language}.json lacks: ${unknown}")
  endif()
  set(table_${lang} "${table}")
endforeach()

# ---- Code ----------------------------------------------------------------

set(banner "// SPDX-License-Identifier: MIT\n// Generated by src/l10n/GenerateLocalizations.cmake from src/l10n/strings/. Do not edit.\n")

# Parameter lists and argument lists of each parameterised entry.
foreach(key IN LISTS parameterised_keys)
  set(signature "")
  set(arguments "")
  foreach(name type IN ZIP_LISTS param_names_${key} param_types_${key})
    if(type STREQUAL "int")
      set(declaration "int ${name}")
    else()
      set(declaration "const QString &${name}")
    endif()
    if(signature STREQUAL "")
      set(signature "${declaration}")
      set(arguments "${name}")
    else()
      string(APPEND signature ", ${declaration}")
      string(APPEND arguments ", ${name}")
    endif()
  endforeach()
  set(signature_${key} "${signature}")
  set(arguments_${key} "${arguments}")
endforeach()

# AppLocalizations.h
set(accessors "")
foreach(key IN LISTS keys)
  if(key IN_LIST parameterised_keys)
    string(APPEND accessors "    virtual QString ${key}(${signature_${key}}) const = 0;\n")
  else()
    string(APPEND accessors "    virtual QString ${key}() const = 0;\n")
  endif()
endforeach()
l10n_write_if_changed("${OUTPUT_DIR}/AppLocalizations.h" "${banner}#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

#include <memory>

// The string table of one language: one accessor per entry, entries built
// from arguments as functions. Every language overrides every accessor.
class AppLocalizations
{
public:
    virtual ~AppLocalizations() = default;

    // Canonical language code of this table; the plural rules key on it.
    virtual QString localeName() const = 0;
    virtual Qt::LayoutDirection textDirection() const = 0;

    // The languages with a table, the fallback first.
    static QStringList supportedLanguages();

${accessors}};

// A new table for the language of locale (\"ru\", \"ru-KZ\" and \"ru_RU\" alike;
// region and script are ignored). Throws std::invalid_argument naming the
// locale when no table exists for its language.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString &locale);
")

# AppLocalizations.cpp
set(includes "")
set(supported "")
set(lookups "")
foreach(lang IN LISTS languages)
  l10n_capitalize(suffix "${lang}")
  string(APPEND includes "#include \"AppLocalizations${suffix}.h\"\n")
  if(supported STREQUAL "")
    set(supported "QStringLiteral(\"${lang}\")")
  else()
    string(APPEND supported ", QStringLiteral(\"${lang}\")")
  endif()
  string(APPEND lookups "    if (language == QLatin1String(\"${lang}\"))\n        return std::make_unique<AppLocalizations${suffix}>();\n")
endforeach()
l10n_write_if_changed("${OUTPUT_DIR}/AppLocalizations.cpp" "${banner}#include \"AppLocalizations.h\"

${includes}#include \"l10n/LanguageTag.h\"

#include <stdexcept>

QStringList AppLocalizations::supportedLanguages()
{
    return {${supported}};
}

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString &locale)
{
    const QString language = LanguageTag::languageOf(locale);
${lookups}    throw std::invalid_argument(\"lookupAppLocalizations: no string table for locale \\\"\"
                                + locale.toStdString() + \"\\\"\");
}
")

# One implementation per language.
set(overrides "")
foreach(key IN LISTS keys)
  if(key IN_LIST parameterised_keys)
    string(APPEND overrides "    QString ${key}(${signature_${key}}) const override;\n")
  else()
    string(APPEND overrides "    QString ${key}() const override;\n")
  endif()
endforeach()

foreach(lang IN LISTS languages)
  l10n_capitalize(suffix "${lang}")
  set(class "AppLocalizations${suffix}")
  set(table "${table_${lang}}")

  set(definitions "")
  foreach(key IN LISTS keys)
    string(JSON type TYPE "${table}" "${key}")
    if(key IN_LIST plural_keys)
      if(NOT type STREQUAL "OBJECT")
        l10n_fail("${lang}.json: \"${key}\" is a plural entry and needs an object with the forms ${plural_categories_${lang}}")
      endif()
      string(JSON form_count LENGTH "${table}" "${key}")
      list(LENGTH plural_categories_${lang} expected_forms)
      set(cases "")
      foreach(category IN LISTS plural_categories_${lang})
        string(JSON form ERROR_VARIABLE error GET "${table}" "${key}" "${category}")
        if(error)
          l10n_fail("${lang}.json: \"${key}\" lacks its \"${category}\" form")
        endif()
        string(STRIP "${form}" stripped)
        if(stripped STREQUAL "")
          l10n_fail("${lang}.json: the \"${category}\" form of \"${key}\" is empty")
        endif()
        l10n_expression(expression "${lang}" "${key}" "${form}")
        if(category STREQUAL "other")
          set(other_expression "${expression}")
        else()
          l10n_capitalize(enumerator "${category}")
          string(APPEND cases "    case PluralCategory::${enumerator}:\n        return ${expression};\n")
        endif()
      endforeach()
      if(NOT form_count EQUAL expected_forms)
        l10n_fail("${lang}.json: \"${key}\" must have exactly the forms ${plural_categories_${lang}}")
      endif()
      if(cases STREQUAL "")
        set(body "    return ${other_expression};\n")
      else()
        set(body "    switch (pluralCategory(localeName(), ${plural_selector_${key}})) {\n${cases}    default:\n        return ${other_expression};\n    }\n")
      endif()
      string(APPEND definitions "\nQString ${class}::${key}(${signature_${key}}) const\n{\n${body}}\n")
    else()
      if(NOT type STREQUAL "STRING")
        l10n_fail("${lang}.json: \"${key}\" must be a text")
      endif()
      string(JSON text GET "${table}" "${key}")
      string(STRIP "${text}" stripped)
      if(stripped STREQUAL "")
        l10n_fail("${lang}.json: \"${key}\" is empty")
      endif()
      l10n_expression(expression "${lang}" "${key}" "${text}")
      if(key IN_LIST parameterised_keys)
        string(APPEND definitions "\nQString ${class}::${key}(${signature_${key}}) const\n{\n    return ${expression};\n}\n")
      else()
        string(APPEND definitions "\nQString ${class}::${key}() const\n{\n    return ${expression};\n}\n")
      endif()
    endif()
  endforeach()

  l10n_write_if_changed("${OUTPUT_DIR}/${class}.h" "${banner}#pragma once

#include \"AppLocalizations.h\"

class ${class} final : public AppLocalizations
{
public:
    QString localeName() const override;
    Qt::LayoutDirection textDirection() const override;

${overrides}};
")
  l10n_write_if_changed("${OUTPUT_DIR}/${class}.cpp" "${banner}#include \"${class}.h\"

#include \"l10n/PluralRules.h\"

QString ${class}::localeName() const
{
    return QStringLiteral(\"${lang}\");
}

Qt::LayoutDirection ${class}::textDirection() const
{
    return ${direction_${lang}};
}
${definitions}")
endforeach()

# LocalizedStrings.h/.cpp: the QML face of a table.
set(properties "")
set(getters "")
set(js_functions "")
foreach(key IN LISTS keys)
  if(key IN_LIST parameterised_keys)
    l10n_capitalize(capitalized "${key}")
    string(APPEND properties "    Q_PROPERTY(QJSValue ${key} READ ${key}Function NOTIFY languageChanged)\n")
    string(APPEND getters "    Q_INVOKABLE QString format${capitalized}(${signature_${key}}) const { return m_table->${key}(${arguments_${key}}); }\n")
    string(APPEND getters "    QJSValue ${key}Function() const { return entryFunction(QStringLiteral(\"${key}\")); }\n")
    string(APPEND js_functions "        \"    ${key}: function (${arguments_${key}}) { return strings.format${capitalized}(${arguments_${key}}); },\\n\"\n")
  else()
    string(APPEND properties "    Q_PROPERTY(QString ${key} READ ${key} NOTIFY languageChanged)\n")
    string(APPEND getters "    QString ${key}() const { return m_table->${key}(); }\n")
  endif()
endforeach()

l10n_write_if_changed("${OUTPUT_DIR}/LocalizedStrings.h" "${banner}#pragma once

#include \"AppLocalizations.h\"

#include <QJSValue>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

// Publishes one string table to QML: a property per fixed entry and, per
// entry built from arguments, a property holding a function. Reading that
// property ties the calling binding to languageChanged, so `L10n.daysAgo(3)`
// is re-evaluated on a language change just like `L10n.about`; the format…()
// invokables behind the functions are not tracked by bindings.
class LocalizedStrings : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
${properties}
public:
    explicit LocalizedStrings(std::unique_ptr<AppLocalizations> table, QObject *parent = nullptr);
    ~LocalizedStrings() override;

    const AppLocalizations &table() const { return *m_table; }

${getters}
signals:
    void languageChanged();

protected:
    // Swaps in another table; notifies once when its language differs.
    void setTable(std::unique_ptr<AppLocalizations> table);

private:
    QJSValue entryFunction(const QString &key) const;

    std::unique_ptr<AppLocalizations> m_table;
    mutable QJSValue m_entryFunctions;
};
")

l10n_write_if_changed("${OUTPUT_DIR}/LocalizedStrings.cpp" "${banner}#include \"LocalizedStrings.h\"

#include <QJSEngine>

LocalizedStrings::LocalizedStrings(std::unique_ptr<AppLocalizations> table, QObject *parent)
    : QObject(parent)
    , m_table(std::move(table))
{
    // Wrapping this object for the entry functions must never hand it to the
    // JavaScript garbage collector.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

LocalizedStrings::~LocalizedStrings() = default;

void LocalizedStrings::setTable(std::unique_ptr<AppLocalizations> table)
{
    const bool sameLanguage = table->localeName() == m_table->localeName();
    m_table = std::move(table);
    if (!sameLanguage)
        emit languageChanged();
}

QJSValue LocalizedStrings::entryFunction(const QString &key) const
{
    if (m_entryFunctions.isUndefined()) {
        QJSEngine *engine = qjsEngine(this);
        if (!engine)
            return {};
        const QJSValue factory = engine->evaluate(QStringLiteral(
            \"(function (strings) { return {\\n\"
${js_functions}        \"}; })\"));
        m_entryFunctions = factory.call({engine->newQObject(const_cast<LocalizedStrings *>(this))});
    }
    return m_entryFunctions.property(key);
}
")

if(DEFINED STAMP_FILE)
  file(TOUCH "${STAMP_FILE}")
endif()
