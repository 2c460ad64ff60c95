/*
 * Turns the vehicle JSON into flat tables in one pass and answers name lookups from them. The
 * parser appends brands, models, engines and ECU indexes to four separate vectors, and each node
 * keeps the range of its children in the next one. A lookup starts from the range stored for the
 * vehicle type and narrows it level by level through find(), until names() or ecus() copies out
 * the strings. The ranges are plain positions, so the tables must not be reordered or trimmed
 * after parsing.
 */
#include "requests/vehicles/vehiclefile.h"

#include "core/text/namecollation.h"
#include "requests/vehicles/jsoncursor.h"

#include <limits>

namespace orv {

// Builds the flat tables straight from the text. Each level of the tree is a list of
// [name, next level] pairs; a node is appended before its own list is read, so the lists of one
// parent always sit together in the next table.
class VehicleFileParser final {
public:
    explicit VehicleFileParser(QByteArrayView json)
        : m_cursor(json)
    {
        // The shipped file spends about 25 bytes of text per engine; reserving from the size
        // saves most of the regrowth without holding much more than needed.
        m_file.m_engines.reserve(std::size_t(json.size() / 25));
        // Both reserves are only estimates: 1,000,000 bytes of text reserve 40,000 engines and
        // 125,000 indexes, and the vectors still grow if a file needs more.
        m_file.m_ecuIndexes.reserve(std::size_t(json.size() / 8));
    }

    // Call this once per parser, because it moves the finished file out. The members may come in
    // any order, and a missing "generated" just leaves that string empty.
    [[nodiscard]] std::optional<VehicleFile> run()
    {
        bool sawEcus = false;
        bool sawTypes = false;
        JsonCursor::Scope root = m_cursor.beginObject();
        while (m_cursor.next(root)) {
            const QByteArrayView member = m_cursor.key();
            if (member == "generated") {
                m_file.m_generated = m_cursor.string();
            } else if (member == "ecus") {
                sawEcus = true;
                JsonCursor::Scope list = m_cursor.beginArray();
                while (m_cursor.next(list))
                    m_file.m_ecuNames.append(m_cursor.string());
            } else if (member == "types") {
                sawTypes = true;
                readTypes();
            } else {
                m_cursor.skipValue();
            }
        }
        // Seeing a member is what counts, not its content: an empty "ecus" array passes here,
        // while a file without the member is refused.
        if (!m_cursor.atEnd() || !sawEcus || !sawTypes)
            return std::nullopt;
        // The ECU list may come after the tree, so the indexes are checked at the end.
        const qint32 ecuCount = qint32(m_file.m_ecuNames.size());
        // One bad index rejects the whole file, which lets ecus() use the stored indexes without
        // checking them again.
        for (const qint32 index : m_file.m_ecuIndexes) {
            if (index < 0 || index >= ecuCount)
                return std::nullopt;
        }
        return std::move(m_file);
    }

private:
    using Node = VehicleFile::Node;

    using Range = VehicleFile::Range;

    // Fills one range per known type; a type absent from the text keeps its zero range and so
    // reads as having no brands.
    void readTypes()
    {
        JsonCursor::Scope types = m_cursor.beginObject();
        while (m_cursor.next(types)) {
            const std::optional<VehicleType> type =
                vehicleTypeFromKey(QString::fromUtf8(m_cursor.key()));
            // A type key this program does not know is passed over with its whole subtree, so it
            // does not make the file invalid.
            if (!type) {
                m_cursor.skipValue();
                continue;
            }
            // The nesting mirrors the tree: the brand list reads model lists, those read engine
            // lists, and each engine reads its ECU indexes. Every level appends to its own table,
            // which readList() depends on. Should the cursor deliver a type twice, the later range
            // replaces the earlier one.
            m_file.m_types[std::size_t(*type)] = readList(m_file.m_brands, [this] {
                return readList(m_file.m_models, [this] {
                    return readList(m_file.m_engines, [this] { return readIndexes(); });
                });
            });
        }
    }

    // A list of [name, children] pairs appended to `table`; `readChildren` reads the second
    // element of a pair into the next table and returns where it put them.
    template<typename ReadChildren>
    [[nodiscard]] Range readList(std::vector<Node> &table, ReadChildren readChildren)
    {
        // Lists of different parents follow each other in one table. If the first brand has two
        // models and the second has three, their ranges are {0, 2} and {2, 3}.
        const qint32 first = qint32(table.size());
        JsonCursor::Scope list = m_cursor.beginArray();
        while (m_cursor.next(list)) {
            JsonCursor::Scope pair = m_cursor.beginArray();
            // A pair must hold exactly two elements: an empty one fails here, a lone name fails
            // below, and a third element fails after the children are read.
            if (!m_cursor.next(pair)) {
                m_cursor.fail();
                break;
            }
            // A position is kept rather than a reference, since push_back may move the table's
            // storage.
            const std::size_t at = table.size();
            table.push_back(Node{m_cursor.string(), 0, 0});
            if (!m_cursor.next(pair)) {
                m_cursor.fail();
                break;
            }
            // The children go to another table, so the node is still at `at`.
            const Range children = readChildren();
            table[at].first = children.first;
            table[at].count = children.count;
            if (m_cursor.next(pair))
                m_cursor.fail();
        }
        return {first, qint32(table.size()) - first};
    }

    // Innermost level of the tree: appends one engine's ECU numbers to the shared index table and
    // returns their range.
    [[nodiscard]] Range readIndexes()
    {
        const qint32 first = qint32(m_file.m_ecuIndexes.size());
        JsonCursor::Scope list = m_cursor.beginArray();
        while (m_cursor.next(list)) {
            // Values that do not fit become -1, which run() rejects. A plain narrowing would turn
            // 4294967296 into 0 and quietly point at the first ECU.
            const qint64 index = m_cursor.integer();
            m_file.m_ecuIndexes.push_back(
                index < 0 || index > std::numeric_limits<qint32>::max() ? -1 : qint32(index));
        }
        return {first, qint32(m_file.m_ecuIndexes.size()) - first};
    }

    JsonCursor m_cursor;
    VehicleFile m_file;
};

std::optional<VehicleFile> VehicleFile::parse(QByteArrayView json)
{
    return VehicleFileParser(json).run();
}

QList<VehicleType> VehicleFile::types(const QList<VehicleType> &allowed) const
{
    QList<VehicleType> result;
    for (const VehicleType type : allowed) {
        // A count of zero covers both a type the file lacks and one whose brand list is empty.
        if (m_types[std::size_t(type)].count > 0)
            result.append(type);
    }
    return result;
}

QStringList VehicleFile::brands(VehicleType type) const
{
    return names(m_brands, m_types[std::size_t(type)]);
}

qsizetype VehicleFile::brandCount(VehicleType type) const
{
    return m_types[std::size_t(type)].count;
}

QList<qsizetype> VehicleFile::modelCounts(VehicleType type) const
{
    const Range range = m_types[std::size_t(type)];
    QList<qsizetype> counts;
    counts.reserve(range.count);
    // Each brand node already carries its model count, so the model table is not touched.
    for (qint32 i = range.first; i < range.first + range.count; ++i)
        counts.append(m_brands[std::size_t(i)].count);
    return counts;
}

// The brand node's own range selects its models; an unmatched brand gives an empty list.
QStringList VehicleFile::models(VehicleType type, QStringView brand) const
{
    const Node *node = findBrand(type, brand);
    return node ? names(m_models, {node->first, node->count}) : QStringList();
}

QStringList VehicleFile::engines(VehicleType type, QStringView brand, QStringView model) const
{
    const Node *node = findModel(type, brand, model);
    return node ? names(m_engines, {node->first, node->count}) : QStringList();
}

// Walks brand, model and engine in turn, then translates the engine's indexes into names. With
// indexes 4 and 1 the result is the fifth ECU name followed by the second.
QStringList VehicleFile::ecus(VehicleType type, QStringView brand, QStringView model,
                              QStringView engine) const
{
    const Node *modelNode = findModel(type, brand, model);
    if (!modelNode)
        return {};
    const Node *engineNode = find(m_engines, {modelNode->first, modelNode->count}, engine);
    if (!engineNode)
        return {};
    QStringList result;
    result.reserve(engineNode->count);
    for (qint32 i = engineNode->first; i < engineNode->first + engineNode->count; ++i)
        result.append(m_ecuNames.at(m_ecuIndexes[std::size_t(i)]));
    return result;
}

// Linear search within one parent's range, used for brands, models and engines alike. When several
// names are equal at this strength, the first stored one wins and the others cannot be reached by
// name. The pointer refers into the table and lasts only as long as the table is unchanged; an
// empty range gives null.
const VehicleFile::Node *VehicleFile::find(const std::vector<Node> &table, Range range,
                                           QStringView name)
{
    for (qint32 i = range.first; i < range.first + range.count; ++i) {
        const Node &node = table[std::size_t(i)];
        if (collation::sameBaseLetters(node.name, name))
            return &node;
    }
    return nullptr;
}

QStringList VehicleFile::names(const std::vector<Node> &table, Range range)
{
    QStringList result;
    result.reserve(range.count);
    for (qint32 i = range.first; i < range.first + range.count; ++i)
        result.append(table[std::size_t(i)].name);
    return result;
}

const VehicleFile::Node *VehicleFile::findBrand(VehicleType type, QStringView brand) const
{
    return find(m_brands, m_types[std::size_t(type)], brand);
}

// Models are searched only inside the matched brand's range, so equal model names under different
// brands do not mix.
const VehicleFile::Node *VehicleFile::findModel(VehicleType type, QStringView brand,
                                                QStringView model) const
{
    const Node *brandNode = findBrand(type, brand);
    return brandNode ? find(m_models, {brandNode->first, brandNode->count}, model) : nullptr;
}

} // namespace orv
