/*
 * Checks the vehicle tree and the immobilizer brand list against the data rules and returns each
 * breach as a rule, a place and a text. TreeChecker walks one tree from the types down to the
 * engines, marking the ECUs it meets so that unused ones can be named at the end. checkImmoBrands
 * derives the expected brand list afresh and compares the given one with it. The entry points that
 * take JSON read it first and run these checks only on what could be read, so format faults come
 * before rule breaches in the result.
 */
#include "resources/datagen/vehicledatachecker.h"

#include "resources/datagen/namecollator.h"
#include "resources/datagen/vehiclefilereader.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace orv::datagen {

namespace {

QString quoted(const QString &name)
{
    return u"\"%1\""_s.arg(name);
}

QString typeKeysText(const QList<int> &types)
{
    QStringList keys;
    for (const int type : types)
        keys.append(type >= 0 && type < kTypeCount ? QString::fromUtf16(kTypeKeys[type]) : u"?"_s);
    return u"["_s + keys.join(u", "_s) + u"]"_s;
}

QString indexesText(const QList<int> &indexes)
{
    QStringList numbers;
    for (const int index : indexes)
        numbers.append(QString::number(index));
    return u"["_s + numbers.join(u","_s) + u"]"_s;
}

// Keeps references to the tree and the collator, so both must outlive it. Marks and violations
// pile up in the members, which makes an object good for one run; a second would report the same
// breaches again.
class TreeChecker final {
public:
    TreeChecker(const VehicleData &data, const NameCollator &collator)
        : m_data(data)
        , m_collator(collator)
        , m_used(data.ecus.size(), false)
    {
    }

    DataViolations run()
    {
        // The ECU list passes through the same name checks, but no order is demanded of it.
        checkNames(m_data.ecus, u"ecus"_s, false);
        for (int type = 0; type < kTypeCount; ++type)
            checkBrands(m_data.types[type], QString::fromUtf16(kTypeKeys[type]));
        // Has to follow the walk over the brands, since checkEngine sets the marks.
        for (qsizetype i = 0; i < m_used.size(); ++i) {
            if (!m_used[i])
                add(DataRule::UnusedEcu, u"ecus[%1]"_s.arg(i),
                    quoted(m_data.ecus[i]) + u" is fitted to no engine"_s);
        }
        return m_violations;
    }

private:
    void add(DataRule rule, const QString &where, const QString &detail)
    {
        m_violations.append({rule, where, detail});
    }

    // Names of one list; `ordered` when the list must be in collation order.
    void checkNames(const QStringList &names, const QString &where, bool ordered)
    {
        for (const QString &name : names) {
            // The empty case comes first because front and back need at least one character.
            if (name.isEmpty())
                add(DataRule::EmptyName, where, u"a name is empty"_s);
            else if (name.front().isSpace() || name.back().isSpace())
                add(DataRule::PaddedName, where, quoted(name) + u" has blanks around it"_s);
        }
        for (qsizetype i = 1; ordered && i < names.size(); ++i) {
            // Only a greater predecessor breaks the order; equal neighbours are left to the
            // duplicate search below.
            if (m_collator.compare(names[i - 1], names[i]) > 0)
                add(DataRule::Unsorted, where,
                    u"%1 is listed before %2"_s.arg(quoted(names[i - 1]), quoted(names[i])));
        }
        // Lookups match names ignoring case and accents, so such twins would hide each other.
        QList<qsizetype> order(names.size());
        // Sorts positions instead of the names, so that equal names become neighbours even where
        // the list itself is out of order. The stable sort keeps the earlier entry first in the
        // message, and three equal names give two reports.
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return m_collator.compare(names[a], names[b]) < 0;
        });
        for (qsizetype i = 1; i < order.size(); ++i) {
            const QString &first = names[order[i - 1]];
            const QString &second = names[order[i]];
            if (m_collator.compare(first, second) == 0)
                add(DataRule::DuplicateName, where,
                    u"%1 and %2 are the same name"_s.arg(quoted(first), quoted(second)));
        }
    }

    template<typename Node>
    void checkLevel(const QList<Node> &nodes, const QString &where)
    {
        QStringList names;
        for (const Node &node : nodes)
            names.append(node.name);
        checkNames(names, where, true);
    }

    // Each level extends the path, so the place of an engine reads like car > "B" > "M" > "E".
    void checkBrands(const QList<Brand> &brands, const QString &where)
    {
        checkLevel(brands, where);
        for (const Brand &brand : brands) {
            const QString brandWhere = where + u" > "_s + quoted(brand.name);
            if (brand.models.isEmpty())
                add(DataRule::EmptyList, brandWhere, u"the brand has no model"_s);
            checkLevel(brand.models, brandWhere);
            for (const Model &model : brand.models) {
                const QString modelWhere = brandWhere + u" > "_s + quoted(model.name);
                if (model.engines.isEmpty())
                    add(DataRule::EmptyList, modelWhere, u"the model has no engine"_s);
                checkLevel(model.engines, modelWhere);
                for (const Engine &engine : model.engines)
                    checkEngine(engine, modelWhere + u" > "_s + quoted(engine.name));
            }
        }
    }

    void checkEngine(const Engine &engine, const QString &where)
    {
        if (engine.ecus.isEmpty())
            add(DataRule::EmptyList, where, u"the engine has no ECU"_s);
        for (qsizetype i = 0; i < engine.ecus.size(); ++i) {
            const int index = engine.ecus[i];
            // Must be tested before m_used is touched; with three ECU names, index 3 is already
            // out of range.
            if (index < 0 || index >= m_data.ecus.size())
                add(DataRule::BadEcuIndex, where,
                    u"%1 is not an index into the %2 ECU names"_s.arg(index).arg(
                        m_data.ecus.size()));
            else
                m_used[index] = true;
            // The comparison also catches repeats: [2,2] gives one report and [3,2,1] gives two.
            if (i > 0 && engine.ecus[i - 1] >= index)
                add(DataRule::UnsortedEcuIndexes, where,
                    indexesText(engine.ecus) + u" is not strictly ascending"_s);
        }
    }

    const VehicleData &m_data;
    const NameCollator &m_collator;
    QList<bool> m_used;
    DataViolations m_violations;
};

} // namespace

DataViolations checkVehicleData(const VehicleData &data, const NameCollator &collator)
{
    return TreeChecker(data, collator).run();
}

DataViolations checkImmoBrands(const VehicleData &data, const ImmoBrandFile &immo,
                               const NameCollator &collator)
{
    DataViolations violations;
    if (immo.ecus != data.ecus) {
        // Finds the first position where the lists differ. If one is the beginning of the other,
        // that is the shorter length: two names against the same two and a third gives ecus[2].
        qsizetype first = 0;
        while (first < immo.ecus.size() && first < data.ecus.size()
               && immo.ecus[first] == data.ecus[first])
            ++first;
        violations.append({DataRule::ImmoEcus, u"immo.ecus[%1]"_s.arg(first),
                           u"differs from the vehicle file's ECU list"_s});
    }

    const QList<ImmoBrand> expected = deriveImmoBrands(data, collator);
    // Points into expected, which stays unchanged until the function returns.
    QHash<QString, const ImmoBrand *> byName;
    for (const ImmoBrand &brand : expected)
        byName.insert(brand.name, &brand);

    QSet<QString> seen;
    for (qsizetype i = 0; i < immo.brands.size(); ++i) {
        const ImmoBrand &brand = immo.brands[i];
        const QString where = u"immo brands[%1] %2"_s.arg(i).arg(quoted(brand.name));
        // Compared with the direct predecessor before the lookup, so brands that are unknown or
        // repeated are checked for order too.
        if (i > 0 && collator.compare(immo.brands[i - 1].name, brand.name) > 0)
            violations.append({DataRule::Unsorted, where,
                               u"listed after %1"_s.arg(quoted(immo.brands[i - 1].name))});
        const ImmoBrand *wanted = byName.value(brand.name);
        if (!wanted) {
            violations.append(
                {DataRule::ImmoBrands, where, u"no brand of the vehicle file is spelt so"_s});
            continue;
        }
        if (seen.contains(brand.name)) {
            violations.append({DataRule::ImmoBrands, where, u"the brand is listed twice"_s});
            continue;
        }
        seen.insert(brand.name);
        // List equality includes the order, so the right types in the wrong order are reported as
        // well.
        if (brand.types != wanted->types)
            violations.append({DataRule::ImmoTypes, where,
                               u"types %1, the vehicle file has it under %2"_s.arg(
                                   typeKeysText(brand.types), typeKeysText(wanted->types))});
        if (brand.ecus != wanted->ecus)
            violations.append({DataRule::ImmoEcuIndexes, where,
                               u"ECUs %1, its engines use %2"_s.arg(indexesText(brand.ecus),
                                                                    indexesText(wanted->ecus))});
    }
    // Whatever was not matched above is absent from the file; spelling counts exactly, letter case
    // included.
    for (const ImmoBrand &brand : expected) {
        if (!seen.contains(brand.name))
            violations.append(
                {DataRule::ImmoBrands, u"immo brands"_s,
                 u"the brand %1 of the vehicle file is missing"_s.arg(quoted(brand.name))});
    }
    return violations;
}

DataViolations checkVehicleFile(const QByteArray &vehicleJson)
{
    DataViolations violations;
    if (const auto data = readVehicleFile(vehicleJson, violations))
        violations.append(checkVehicleData(*data, NameCollator()));
    return violations;
}

DataViolations checkDataFiles(const QByteArray &vehicleJson, const QByteArray &immoJson)
{
    DataViolations violations;
    // Both files are read before either result is tested, so one call reports the format faults of
    // both.
    const auto data = readVehicleFile(vehicleJson, violations);
    const auto immo = readImmoBrandFile(immoJson, violations);
    // Without the vehicle tree there is nothing to hold the brand file against, and the faults
    // that prevented it are already in the list.
    if (!data)
        return violations;
    const NameCollator collator;
    violations.append(checkVehicleData(*data, collator));
    if (immo)
        violations.append(checkImmoBrands(*data, *immo, collator));
    return violations;
}

} // namespace orv::datagen
