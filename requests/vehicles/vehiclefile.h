#pragma once

#include "requests/vehicles/vehicletype.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <optional>
#include <vector>

namespace orv {

// The vehicle file: per vehicle type a tree of brand, model, engine and ECU names, held as
// loaded (lists in stored order, never sorted) in flat tables, so that parsing the shipped file
// makes one string per name and a handful of vectors.
//
// The lookups walk the stored lists without any index. Brand and model names are found at
// base-letter strength (the first entry equal to the given name ignoring case and accents);
// an unknown type, brand, model or engine gives an empty list. An immutable value: share one
// instance between the screens; any thread may read it.
class VehicleFile final {
public:
    // The file's content, or nothing when the text is not JSON or not in the vehicle file format
    // (an ECU index outside the ECU list counts as not in the format). The format version and
    // members the format does not name are not read.
    [[nodiscard]] static std::optional<VehicleFile> parse(QByteArrayView json);

    // The date the data was produced, year-month-day.
    [[nodiscard]] const QString &generated() const { return m_generated; }
    // Every ECU name, in the file's order.
    [[nodiscard]] const QStringList &ecuNames() const { return m_ecuNames; }

    // The allowed types, in the order given, whose brand list is not empty.
    [[nodiscard]] QList<VehicleType> types(const QList<VehicleType> &allowed) const;
    [[nodiscard]] QList<VehicleType> types() const { return types(allVehicleTypes()); }
    [[nodiscard]] QStringList brands(VehicleType type) const;
    [[nodiscard]] qsizetype brandCount(VehicleType type) const;
    // The number of models of each brand of the type, in the order of brands(type).
    [[nodiscard]] QList<qsizetype> modelCounts(VehicleType type) const;
    [[nodiscard]] QStringList models(VehicleType type, QStringView brand) const;
    [[nodiscard]] QStringList engines(VehicleType type, QStringView brand, QStringView model) const;
    // The ECU names of the engine, in the order of its index list.
    [[nodiscard]] QStringList ecus(VehicleType type, QStringView brand, QStringView model,
                                   QStringView engine) const;

private:
    friend class VehicleFileParser;

    // One entry of a list: its name and the range of its own list in the next table (models of
    // a brand, engines of a model, ECU indexes of an engine).
    struct Node {
        QString name;
        qint32 first = 0;
        qint32 count = 0;
    };
    struct Range {
        qint32 first = 0;
        qint32 count = 0;
    };

    [[nodiscard]] static const Node *find(const std::vector<Node> &table, Range range,
                                          QStringView name);
    [[nodiscard]] static QStringList names(const std::vector<Node> &table, Range range);
    [[nodiscard]] const Node *findBrand(VehicleType type, QStringView brand) const;
    [[nodiscard]] const Node *findModel(VehicleType type, QStringView brand,
                                        QStringView model) const;

    QString m_generated;
    QStringList m_ecuNames;
    std::array<Range, kVehicleTypeCount> m_types{};
    std::vector<Node> m_brands;
    std::vector<Node> m_models;
    std::vector<Node> m_engines;
    std::vector<qint32> m_ecuIndexes;
};

} // namespace orv
