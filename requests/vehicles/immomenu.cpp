/*
 * Turns the server's ECU records and a brand file into a sorted menu of brands and their ECUs. A
 * builder used once indexes the brands by match key, files each record under the brands it
 * matches, then sorts everything and prepares the lists per type and the option lists. Its caches
 * for sort keys, labels and hints live only as long as the build. The two readers differ in
 * strictness: the server answer is read record by record with gaps tolerated, while the brand file
 * is accepted whole or not at all.
 */
#include "requests/vehicles/immomenu.h"

#include "core/api/apierror.h"
#include "core/text/namecollation.h"
#include "requests/vehicles/jsoncursor.h"
#include "requests/vehicles/namekeys.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// Separate bits let one brand be both car and bike, 1 | 2 = 3; 0 means that no light type is known
// yet.
constexpr quint8 kCarBit = 1;
constexpr quint8 kBikeBit = 2;

// Types other than car and bike add no bit, so a list without these two gives 0.
quint8 lightBits(const QList<VehicleType> &types)
{
    quint8 bits = 0;
    for (const VehicleType type : types) {
        if (type == VehicleType::Car)
            bits |= kCarBit;
        else if (type == VehicleType::Bike)
            bits |= kBikeBit;
    }
    return bits;
}

// A value that is not an array reads as an empty one, and entries that are not strings are
// dropped.
QStringList stringsOf(const QJsonValue &value)
{
    QStringList strings;
    const QJsonArray array = value.toArray();
    strings.reserve(array.size());
    for (const QJsonValue &entry : array) {
        if (entry.isString())
            strings.append(entry.toString());
    }
    return strings;
}

// Sorts by keys made once per distinct name; equal keys keep their order.
template<typename T, typename NameOf>
void sortByCollation(QList<T> &items, QHash<QString, QByteArray> &keys, NameOf nameOf)
{
    // Keys are sorted together with the old positions, so the items themselves, which may hold
    // whole ECU lists, are moved only once at the end.
    std::vector<std::pair<QByteArray, qsizetype>> keyed;
    keyed.reserve(std::size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString &name = nameOf(items.at(i));
        // The caller's table keeps the keys between calls, so an ECU name found under many brands
        // is converted once.
        auto it = keys.constFind(name);
        if (it == keys.cend())
            it = keys.insert(name, collation::sortKey(name));
        // The key is copied into the pair because a later insert into the hash can invalidate the
        // iterator.
        keyed.emplace_back(*it, i);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<T> sorted;
    sorted.reserve(items.size());
    // Each position occurs once in keyed, so no item is moved from twice.
    for (const auto &entry : keyed)
        sorted.append(std::move(items[entry.second]));
    items = std::move(sorted);
}

} // namespace

// Runs the steps of ImmoMenu::build over one server list and brand file.
class ImmoMenuBuilder final {
public:
    explicit ImmoMenuBuilder(const QList<ImmoBrandEntry> &brandFile) { readBrandTable(brandFile); }

    void add(const ImmoEcuRecord &record)
    {
        if (record.ecu.isEmpty())
            return;
        const bool bikeGroup = isBikeGroup(normalisedKey(record.group));
        QList<qsizetype> targets;
        // A key can lead to several brands or to none; an unknown key yields an empty list and
        // adds nothing.
        for (const QString &key : record.brandKeys)
            targets.append(m_brandsByKey.value(key));
        if (targets.isEmpty()) {
            // Without a matching brand or a group name, the record has no name to be listed by.
            const QString name = titleCase(record.group);
            // Filed with no light type, so the brand's type comes from the bike group or from the
            // default in file().
            if (!name.trimmed().isEmpty())
                file(record, name, 0, bikeGroup);
            return;
        }
        // Several keys of one record may match the same brand. Sorting comes first because
        // std::unique removes only neighbours: 4, 1, 4 becomes 1, 4, 4 and then 1, 4.
        std::sort(targets.begin(), targets.end());
        targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
        for (const qsizetype target : targets) {
            const TableBrand &brand = m_table.at(target);
            file(record, brand.display, brand.lightTypes, bikeGroup);
        }
    }

    // Must come last and run once: sorting moves brands and ECUs away from the positions held in
    // m_menuIndex and ecuIndex, so add() cannot follow it.
    [[nodiscard]] ImmoMenu finish(QString importedAt)
    {
        ImmoMenu menu;
        menu.m_importedAt = std::move(importedAt);
        const auto nameOf = [](const auto &item) -> const QString & { return item.name; };
        sortByCollation(m_menu, m_sortKeys, nameOf);
        // The brands are already sorted here, so the lists filled from them inherit that order. A
        // brand with both bits enters both type lists.
        for (const MenuBrand &brand : m_menu) {
            menu.m_allBrands.append(brand.name);
            if (brand.types & kCarBit)
                menu.m_brandsByType[0].append(brand.name);
            if (brand.types & kBikeBit)
                menu.m_brandsByType[1].append(brand.name);
        }
        if (!menu.m_brandsByType[0].isEmpty())
            menu.m_types.append(VehicleType::Car);
        if (!menu.m_brandsByType[1].isEmpty())
            menu.m_types.append(VehicleType::Bike);
        for (MenuBrand &brand : m_menu) {
            sortByCollation(brand.ecus, m_sortKeys, nameOf);
            QList<ListOption> options;
            options.reserve(brand.ecus.size());
            for (const MenuEcu &ecu : std::as_const(brand.ecus))
                options.append(ListOption{ecu.name, {}, hint(ecu.functions)});
            menu.m_options.insert(brand.name, std::move(options));
        }
        return menu;
    }

private:
    struct TableBrand {
        QString display;
        quint8 lightTypes = 0;
    };
    struct MenuEcu {
        QString name;
        QStringList functions;
    };
    // ecuIndex maps an ECU name to its position in ecus, which holds while ECUs are only appended.
    struct MenuBrand {
        QString name;
        quint8 types = 0;
        QList<MenuEcu> ecus;
        QHash<QString, qsizetype> ecuIndex;
    };

    // Entries whose names differ only in case share one row, and the first of them fixes its
    // position in the table.
    void readBrandTable(const QList<ImmoBrandEntry> &brandFile)
    {
        QHash<QString, qsizetype> byLowerCase;
        for (const ImmoBrandEntry &entry : brandFile) {
            const QString lower = entry.name.toLower();
            auto it = byLowerCase.constFind(lower);
            if (it == byLowerCase.cend()) {
                it = byLowerCase.insert(lower, m_table.size());
                m_table.append({entry.name, 0});
                // Match keys are registered only when a row is created, so a further spelling of
                // the same name adds none.
                for (const QString &key : matchKeys(entry.name))
                    m_brandsByKey[key].append(*it);
            }
            // The reference is taken after the append above, which may move the rows in memory.
            TableBrand &brand = m_table[*it];
            // "VOLVO" next to "Volvo" is the same maker written in capitals for another type;
            // the menu shows the ordinary spelling.
            if (brand.display == brand.display.toUpper() && entry.name != entry.name.toUpper())
                brand.display = entry.name;
            // A car entry and a bike entry for one name combine to 1 | 2 = 3.
            brand.lightTypes |= lightBits(entry.types);
        }
    }

    // Brands are found by display name, so a group name that equals a brand's display name adds to
    // that brand instead of making a second one.
    void file(const ImmoEcuRecord &record, const QString &brandName, quint8 lightTypes,
              bool bikeGroup)
    {
        auto brandAt = m_menuIndex.constFind(brandName);
        if (brandAt == m_menuIndex.cend()) {
            brandAt = m_menuIndex.insert(brandName, m_menu.size());
            m_menu.append(MenuBrand{brandName, 0, {}, {}});
        }
        MenuBrand &brand = m_menu[*brandAt];
        brand.types |= lightTypes;
        if (bikeGroup)
            brand.types |= kBikeBit;
        // Without this default a brand with no bit would be missing from both type lists although
        // allBrands() names it.
        if (brand.types == 0)
            brand.types = kCarBit;
        auto ecuAt = brand.ecuIndex.constFind(record.ecu);
        if (ecuAt == brand.ecuIndex.cend()) {
            ecuAt = brand.ecuIndex.insert(record.ecu, brand.ecus.size());
            brand.ecus.append(MenuEcu{record.ecu, {}});
        }
        // Records with the same ECU name under one brand are united in order of appearance: a, b
        // followed by b, c gives a, b, c.
        QStringList &functions = brand.ecus[*ecuAt].functions;
        for (const QString &function : record.functions) {
            if (!functions.contains(function))
                functions.append(function);
        }
    }

    [[nodiscard]] QString hint(const QStringList &functions)
    {
        // Many ECUs share the same functions, so the finished text is cached. The separator is a
        // control character, which keeps it apart from ordinary characters in the names.
        const QString cacheKey = functions.join(QChar(0x1f));
        auto cached = m_hints.constFind(cacheKey);
        if (cached != m_hints.cend())
            return *cached;
        QStringList labels;
        for (const QString &function : functions) {
            auto label = m_labels.constFind(function);
            if (label == m_labels.cend())
                label = m_labels.insert(function, functionLabel(function));
            // Different functions can have the same label, which is then shown once.
            if (!labels.contains(*label))
                labels.append(*label);
        }
        collation::sort(labels);
        return *m_hints.insert(cacheKey, labels.join(u" \u00b7 "_s));
    }

    QList<TableBrand> m_table;
    // Positions in m_table; brands that share a match key are all listed under it.
    QHash<QString, QList<qsizetype>> m_brandsByKey;
    QList<MenuBrand> m_menu;
    QHash<QString, qsizetype> m_menuIndex;
    QHash<QString, QString> m_labels;
    QHash<QString, QString> m_hints;
    // Shared by the brand sort and the ECU sort of each brand.
    QHash<QString, QByteArray> m_sortKeys;
};

ImmoEcuList ImmoEcuList::fromJson(const QJsonValue &answer)
{
    if (!answer.isObject())
        throw DecodeError();
    const QJsonObject object = answer.toObject();
    ImmoEcuList list;
    list.importedAt = object.value("importedAt"_L1).toString();
    const QJsonArray records = object.value("ecus"_L1).toArray();
    list.ecus.reserve(records.size());
    for (const QJsonValue &value : records) {
        if (!value.isObject())
            continue;
        const QJsonObject record = value.toObject();
        // A record without an ECU name is kept here with an empty string and left out later by the
        // builder.
        list.ecus.append(ImmoEcuRecord{
            record.value("ecu"_L1).toString(), record.value("group"_L1).toString(),
            stringsOf(record.value("brandKeys"_L1)), stringsOf(record.value("functions"_L1))});
    }
    return list;
}

std::optional<QList<ImmoBrandEntry>> parseImmoBrandFile(QByteArrayView json)
{
    JsonCursor cursor(json);
    std::optional<QList<ImmoBrandEntry>> brands;
    JsonCursor::Scope root = cursor.beginObject();
    while (cursor.next(root)) {
        // Other members of the root object are skipped, so they do not make the file unreadable.
        if (cursor.key() != "brands") {
            cursor.skipValue();
            continue;
        }
        // Set as soon as the key is seen, so an empty array gives an empty list and only a missing
        // key gives nothing.
        brands.emplace();
        JsonCursor::Scope list = cursor.beginArray();
        while (cursor.next(list)) {
            ImmoBrandEntry entry;
            // An entry has exactly three parts: the name, the list of type keys and the ECU
            // indexes. A missing part or a fourth one fails the cursor.
            JsonCursor::Scope triple = cursor.beginArray();
            if (!cursor.next(triple))
                cursor.fail();
            entry.name = cursor.string();
            if (!cursor.next(triple))
                cursor.fail();
            JsonCursor::Scope types = cursor.beginArray();
            while (cursor.next(types)) {
                if (const auto type = vehicleTypeFromKey(cursor.string()))
                    entry.types.append(*type);
            }
            if (!cursor.next(triple))
                cursor.fail();
            cursor.skipValue(); // the ECU indexes: the menu takes its ECUs from the server
            if (cursor.next(triple))
                cursor.fail();
            brands->append(std::move(entry));
        }
    }
    // The list can be partly filled when reading stops early, so it is handed out only once the
    // cursor has reached the end.
    if (!cursor.atEnd() || !brands)
        return std::nullopt;
    return brands;
}

ImmoMenu ImmoMenu::build(const ImmoEcuList &server, const QList<ImmoBrandEntry> &brandFile)
{
    ImmoMenuBuilder builder(brandFile);
    for (const ImmoEcuRecord &record : server.ecus)
        builder.add(record);
    return builder.finish(server.importedAt);
}

QStringList ImmoMenu::brands(VehicleType type) const
{
    if (type == VehicleType::Car)
        return m_brandsByType[0];
    if (type == VehicleType::Bike)
        return m_brandsByType[1];
    return {};
}

QList<ListOption> ImmoMenu::options(const QString &brand) const
{
    return m_options.value(brand);
}

// The values keep the order of options(); an unknown brand gives an empty list.
QStringList ImmoMenu::ecus(const QString &brand) const
{
    QStringList values;
    for (const ListOption &option : m_options.value(brand))
        values.append(option.value);
    return values;
}

std::optional<VehicleType> ImmoMenu::typeOf(const QString &brand,
                                            std::optional<VehicleType> preferred) const
{
    if (preferred && brands(*preferred).contains(brand))
        return preferred;
    // The menu types start with car when it is present, so a brand in both lists resolves to car
    // unless bike is preferred.
    for (const VehicleType type : m_types) {
        if (brands(type).contains(brand))
            return type;
    }
    return std::nullopt;
}

} // namespace orv
