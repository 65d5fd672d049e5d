#include "utils/safe_html.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QUrl>

namespace {

// Tags that are kept, with the attributes each may carry.
const QHash<QString, QSet<QString>> &keptTags()
{
    static const QSet<QString> block{QStringLiteral("align")};
    static const QSet<QString> none;
    static const QSet<QString> cell{QStringLiteral("align"), QStringLiteral("colspan"), QStringLiteral("rowspan"),
                                    QStringLiteral("width")};
    static const QHash<QString, QSet<QString>> tags{
        {QStringLiteral("p"), block},
        {QStringLiteral("div"), block},
        {QStringLiteral("span"), none},
        {QStringLiteral("br"), none},
        {QStringLiteral("b"), none},
        {QStringLiteral("strong"), none},
        {QStringLiteral("i"), none},
        {QStringLiteral("em"), none},
        {QStringLiteral("u"), none},
        {QStringLiteral("s"), none},
        {QStringLiteral("small"), none},
        {QStringLiteral("big"), none},
        {QStringLiteral("sub"), none},
        {QStringLiteral("sup"), none},
        {QStringLiteral("ul"), none},
        {QStringLiteral("ol"), none},
        {QStringLiteral("li"), none},
        {QStringLiteral("a"), {QStringLiteral("href"), QStringLiteral("title")}},
        {QStringLiteral("img"),
         {QStringLiteral("src"), QStringLiteral("alt"), QStringLiteral("width"), QStringLiteral("height")}},
        {QStringLiteral("h1"), block},
        {QStringLiteral("h2"), block},
        {QStringLiteral("h3"), block},
        {QStringLiteral("h4"), block},
        {QStringLiteral("h5"), block},
        {QStringLiteral("h6"), block},
        {QStringLiteral("table"),
         {QStringLiteral("border"), QStringLiteral("cellpadding"), QStringLiteral("cellspacing"),
          QStringLiteral("width")}},
        {QStringLiteral("thead"), none},
        {QStringLiteral("tbody"), none},
        {QStringLiteral("tr"), none},
        {QStringLiteral("th"), cell},
        {QStringLiteral("td"), cell},
        {QStringLiteral("font"), {QStringLiteral("color"), QStringLiteral("size")}},
    };
    return tags;
}

// Tags that go together with everything up to their end tag.  Tags without
// an end tag (embed, frame, input) are simply not kept.
bool dropsContent(const QString &tag)
{
    static const QSet<QString> tags{
        QStringLiteral("script"),   QStringLiteral("style"),    QStringLiteral("iframe"),   QStringLiteral("frameset"),
        QStringLiteral("noframes"), QStringLiteral("object"),   QStringLiteral("applet"),   QStringLiteral("form"),
        QStringLiteral("textarea"), QStringLiteral("select"),
        QStringLiteral("button"), QStringLiteral("noscript"), QStringLiteral("template"), QStringLiteral("svg"),
        QStringLiteral("math"),   QStringLiteral("head"),     QStringLiteral("title"),    QStringLiteral("audio"),
        QStringLiteral("video"),
    };
    return tags.contains(tag);
}

struct Attribute
{
    QString name;
    QString value;
};

// One tag as written: its lower-case name, whether it ends an element,
// whether it closes itself ("<br/>"), and its attributes.
struct Tag
{
    QString name;
    bool closing = false;
    bool selfClosing = false;
    QList<Attribute> attributes;
};

bool isSpace(QChar c) { return c.isSpace() || c == u'\0'; }

// Character references in an attribute value, as the rich-text reader
// decodes them (so that the checks see what it will see).
QString decodeEntities(const QString &value)
{
    static const QHash<QString, QChar> named{
        {QStringLiteral("amp"), u'&'},  {QStringLiteral("lt"), u'<'},   {QStringLiteral("gt"), u'>'},
        {QStringLiteral("quot"), u'"'}, {QStringLiteral("apos"), u'\''}, {QStringLiteral("nbsp"), QChar(0xa0)},
        {QStringLiteral("colon"), u':'}, {QStringLiteral("tab"), u'\t'}, {QStringLiteral("newline"), u'\n'},
    };
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size();) {
        if (value.at(i) != u'&') {
            out += value.at(i++);
            continue;
        }
        qsizetype j = i + 1;
        if (j < value.size() && value.at(j) == u'#') {
            ++j;
            const bool hex = j < value.size() && (value.at(j) == u'x' || value.at(j) == u'X');
            if (hex)
                ++j;
            const qsizetype digits = j;
            while (j < value.size() && (hex ? isxdigit(value.at(j).unicode()) : value.at(j).isDigit()))
                ++j;
            bool ok = false;
            const uint code = value.mid(digits, j - digits).toUInt(&ok, hex ? 16 : 10);
            if (ok && j > digits) {
                if (j < value.size() && value.at(j) == u';')
                    ++j;
                if (code > 0 && code <= 0x10ffff)
                    out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
                i = j;
                continue;
            }
        } else {
            while (j < value.size() && value.at(j).isLetterOrNumber())
                ++j;
            const QString name = value.mid(i + 1, j - i - 1).toLower();
            if (named.contains(name)) {
                if (j < value.size() && value.at(j) == u';')
                    ++j;
                out += named.value(name);
                i = j;
                continue;
            }
        }
        out += value.at(i++);
    }
    return out;
}

// Reads the tag that starts at `from` (on its "<"); `end` is set after its
// ">".  None when no tag starts there.
std::optional<Tag> readTag(const QString &html, qsizetype from, qsizetype &end)
{
    qsizetype i = from + 1;
    Tag tag;
    if (i < html.size() && html.at(i) == u'/') {
        tag.closing = true;
        ++i;
    }
    const qsizetype nameStart = i;
    if (i >= html.size() || !html.at(i).isLetter())
        return std::nullopt;
    while (i < html.size() && (html.at(i).isLetterOrNumber() || html.at(i) == u'-' || html.at(i) == u':'))
        ++i;
    tag.name = html.mid(nameStart, i - nameStart).toLower();
    while (i < html.size()) {
        const QChar c = html.at(i);
        if (c == u'>') {
            end = i + 1;
            return tag;
        }
        if (isSpace(c)) {
            ++i;
            continue;
        }
        if (c == u'/') {
            tag.selfClosing = true;
            ++i;
            continue;
        }
        tag.selfClosing = false;
        const qsizetype attrStart = i;
        while (i < html.size() && !isSpace(html.at(i)) && html.at(i) != u'=' && html.at(i) != u'>'
               && html.at(i) != u'/')
            ++i;
        if (i == attrStart) {
            ++i; // a stray "=" or the like
            continue;
        }
        Attribute attribute{html.mid(attrStart, i - attrStart).toLower(), {}};
        while (i < html.size() && isSpace(html.at(i)))
            ++i;
        if (i < html.size() && html.at(i) == u'=') {
            ++i;
            while (i < html.size() && isSpace(html.at(i)))
                ++i;
            if (i < html.size() && (html.at(i) == u'"' || html.at(i) == u'\'')) {
                const QChar quote = html.at(i++);
                const qsizetype valueStart = i;
                while (i < html.size() && html.at(i) != quote)
                    ++i;
                attribute.value = html.mid(valueStart, i - valueStart);
                if (i < html.size())
                    ++i;
            } else {
                const qsizetype valueStart = i;
                while (i < html.size() && !isSpace(html.at(i)) && html.at(i) != u'>')
                    ++i;
                attribute.value = html.mid(valueStart, i - valueStart);
            }
        }
        attribute.value = decodeEntities(attribute.value);
        tag.attributes.append(attribute);
    }
    // A tag that never ends takes the rest with it.
    end = html.size();
    return tag;
}

bool plainNumber(const QString &value)
{
    static const QRegularExpression number(QStringLiteral("^\\s*\\d{1,5}%?\\s*$"));
    return number.match(value).hasMatch();
}

// The attribute's value when the tag may carry it as written, else none.
std::optional<QString> keptValue(const QString &tag, const Attribute &attribute)
{
    const QString &name = attribute.name;
    const QString value = attribute.value.trimmed();
    if (!keptTags().value(tag).contains(name))
        return std::nullopt;
    if (name == QLatin1String("href") || name == QLatin1String("src"))
        return SafeHtml::isWebAddress(value) ? std::optional(value) : std::nullopt;
    if (name == QLatin1String("color")) {
        static const QRegularExpression colour(QStringLiteral("^#?[0-9A-Za-z]{1,20}$"));
        return colour.match(value).hasMatch() ? std::optional(value) : std::nullopt;
    }
    if (name == QLatin1String("align")) {
        static const QStringList aligns{QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("center"),
                                        QStringLiteral("justify")};
        return aligns.contains(value.toLower()) ? std::optional(value.toLower()) : std::nullopt;
    }
    if (name == QLatin1String("alt") || name == QLatin1String("title"))
        return value;
    return plainNumber(value) ? std::optional(value) : std::nullopt;
}

// Skips the content of a dropped element that starts at `from` (after its
// tag): the position after its end tag, or the end of the text.
qsizetype afterEndTag(const QString &html, qsizetype from, const QString &tag)
{
    const QString endTag = QStringLiteral("</") + tag;
    qsizetype at = from;
    while ((at = html.indexOf(endTag, at, Qt::CaseInsensitive)) >= 0) {
        const qsizetype next = at + endTag.size();
        if (next >= html.size() || !html.at(next).isLetterOrNumber()) {
            const qsizetype close = html.indexOf(u'>', next);
            return close < 0 ? html.size() : close + 1;
        }
        at = next;
    }
    return html.size();
}

QString escapedAttribute(const QString &value) { return value.toHtmlEscaped(); }

} // namespace

namespace SafeHtml {

bool isWebAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString clean(const QString &html)
{
    QString out;
    out.reserve(html.size());
    qsizetype i = 0;
    while (i < html.size()) {
        const qsizetype lt = html.indexOf(u'<', i);
        if (lt < 0) {
            out += QStringView(html).mid(i);
            break;
        }
        out += QStringView(html).mid(i, lt - i);
        if (html.mid(lt, 4) == QLatin1String("<!--")) {
            const qsizetype close = html.indexOf(QLatin1String("-->"), lt + 4);
            i = close < 0 ? html.size() : close + 3;
            continue;
        }
        if (lt + 1 < html.size() && (html.at(lt + 1) == u'!' || html.at(lt + 1) == u'?')) {
            const qsizetype close = html.indexOf(u'>', lt);
            i = close < 0 ? html.size() : close + 1;
            continue;
        }
        qsizetype end = lt + 1;
        const std::optional<Tag> tag = readTag(html, lt, end);
        if (!tag) {
            out += QLatin1String("&lt;");
            i = lt + 1;
            continue;
        }
        i = end;
        if (dropsContent(tag->name)) {
            if (!tag->closing && !tag->selfClosing)
                i = afterEndTag(html, end, tag->name);
            continue;
        }
        if (!keptTags().contains(tag->name))
            continue;
        if (tag->closing) {
            out += QStringLiteral("</") + tag->name + u'>';
            continue;
        }
        QString written = u'<' + tag->name;
        bool hasSource = false;
        for (const Attribute &attribute : tag->attributes) {
            const std::optional<QString> value = keptValue(tag->name, attribute);
            if (!value)
                continue;
            hasSource = hasSource || attribute.name == QLatin1String("src");
            written += u' ' + attribute.name + QStringLiteral("=\"") + escapedAttribute(*value) + u'"';
        }
        // A picture from anywhere but the web shows nothing at all.
        if (tag->name == QLatin1String("img") && !hasSource)
            continue;
        written += tag->selfClosing || tag->name == QLatin1String("br") || tag->name == QLatin1String("img")
                       ? QStringLiteral(" />")
                       : QStringLiteral(">");
        out += written;
    }
    return out;
}

} // namespace SafeHtml
