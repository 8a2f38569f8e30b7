// Every text of a module in every language the module is shown in. Screens write their texts
// inline, as S::t calls with the wordings in the order sq, en, sr, de, it, fr (German, Italian and
// French optional), and the shared wordings are S's getters; a module is the folder (or the
// files) its code lives in. The check reads the sources as they are, so that texts added later,
// by anyone, are held to the same rule:
// - the interface (sq, en, sr): every call gives three wordings, none of them empty;
// - the documents (also de, it, fr): German is given, and Italian and French are given or found
//   in the dictionaries under the German wording; a getter used there has a German wording the
//   dictionaries know.
#include "l10n/lang.h"
#include "l10n/string_tables.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

namespace tesmaro {
namespace {

// One argument of a call: its source text and, when it is made of string literals only (in
// QStringLiteral, QString::fromUtf8, pt or bare), the text they make.
struct LangArgument {
    QString source;
    std::optional<QString> text;
};

// One S::t call, or one getter of S read in a file.
struct LangCall {
    QString file;
    int line = 0;
    std::vector<LangArgument> arguments; // empty for a getter
    QString getter;
};

// The source without comments, string and character literals kept as they are, so that a call
// in a comment is none and a "//" inside a text is no comment.
QString langWithoutComments(const QString &source) {
    QString out;
    out.reserve(source.size());
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        const QChar next = i + 1 < source.size() ? source[i + 1] : QChar();
        if (c == u'"' || c == u'\'') {
            out += c;
            for (++i; i < source.size(); ++i) {
                out += source[i];
                if (source[i] == u'\\' && i + 1 < source.size()) {
                    out += source[++i];
                } else if (source[i] == c || source[i] == u'\n') {
                    break;
                }
            }
        } else if (c == u'/' && next == u'/') {
            while (i < source.size() && source[i] != u'\n') ++i;
            out += u'\n';
        } else if (c == u'/' && next == u'*') {
            for (i += 2; i + 1 < source.size() && !(source[i] == u'*' && source[i + 1] == u'/'); ++i) {
                if (source[i] == u'\n') out += u'\n'; // lines keep their numbers
            }
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// The text of a C++ string literal's body (between its quotes), its escapes read.
QString langUnescaped(const QString &body) {
    QByteArray bytes;
    const QByteArray utf8 = body.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c != '\\' || i + 1 >= utf8.size()) {
            bytes += c;
            continue;
        }
        const char e = utf8[++i];
        switch (e) {
        case 'n': bytes += '\n'; break;
        case 't': bytes += '\t'; break;
        case 'x': {
            qsizetype end = i + 1;
            while (end < utf8.size() && std::isxdigit(static_cast<unsigned char>(utf8[end])) != 0) ++end;
            const uint code = utf8.mid(i + 1, end - i - 1).toUInt(nullptr, 16);
            // In a UTF-16 literal \xNN is a character of its own, not a byte.
            bytes += QString(QChar(static_cast<char16_t>(code))).toUtf8();
            i = end - 1;
            break;
        }
        case 'u': {
            bytes += QString(QChar(static_cast<char16_t>(utf8.mid(i + 1, 4).toUInt(nullptr, 16)))).toUtf8();
            i += 4;
            break;
        }
        default: bytes += e; break;
        }
    }
    return QString::fromUtf8(bytes);
}

// The text an argument makes when it is string literals only, perhaps in one of the wrappers
// the code uses; none for anything else (a variable, a concatenation, a call).
std::optional<QString> langLiteral(const QString &argument) {
    static const QRegularExpression wrapped(
        QStringLiteral(R"re(^\s*(?:(?:QStringLiteral|QString::fromUtf8|QLatin1String|pt|u8)\s*\(\s*)?((?:(?:u8|u|L)?"(?:\\.|[^"\\])*"\s*)+)\)?\s*$)re"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = wrapped.match(argument);
    if (!match.hasMatch()) return std::nullopt;
    static const QRegularExpression piece(QStringLiteral(R"re("((?:\\.|[^"\\])*)")re"));
    QString text;
    for (auto it = piece.globalMatch(match.captured(1)); it.hasNext();) text += langUnescaped(it.next().captured(1));
    return text;
}

// Every S::t call of a source (any receiver: s.t(, _s.t(, StringsX::s(this).t() and every
// getter of S called on a receiver, with their lines.
std::vector<LangCall> langCalls(const QString &file, const QString &source) {
    static QSet<QString> getters = [] {
        QSet<QString> names;
        for (const StringTables::Getter &getter : StringTables::getters()) names.insert(QString::fromUtf8(getter.name));
        return names;
    }();
    const QString code = langWithoutComments(source);
    std::vector<LangCall> calls;
    const auto lineOf = [&code](qsizetype at) { return static_cast<int>(code.left(at).count(u'\n')) + 1; };
    // A getter: called without arguments on the strings (s, _s, strings or StringsX::s(…)).
    static const QRegularExpression getter(
        QStringLiteral(R"((?:\b(?:s|_s|strings)|StringsX::s\([^()]*\))\s*(?:\.|->)\s*([A-Za-z_]\w*)\s*\(\s*\))"));
    for (auto it = getter.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (getters.contains(match.captured(1))) {
            calls.push_back({.file = file, .line = lineOf(match.capturedStart()), .getter = match.captured(1)});
        }
    }
    static const QRegularExpression pick(QStringLiteral(R"((?:\.|->)\s*t\s*\()"));
    for (auto it = pick.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        LangCall call{.file = file, .line = lineOf(match.capturedStart())};
        int depth = 1;
        QString current;
        for (qsizetype i = match.capturedEnd(); i < code.size() && depth > 0; ++i) {
            const QChar c = code[i];
            if (c == u'"' || c == u'\'') {
                const qsizetype start = i;
                for (++i; i < code.size() && code[i] != c; ++i) {
                    if (code[i] == u'\\') ++i;
                }
                current += code.mid(start, i - start + 1);
                continue;
            }
            if (c == u'(' || c == u'[' || c == u'{') ++depth;
            if (c == u')' || c == u']' || c == u'}') --depth;
            if (depth == 0 || (depth == 1 && c == u',')) {
                call.arguments.push_back({.source = current.trimmed(), .text = langLiteral(current)});
                current.clear();
                continue;
            }
            current += c;
        }
        calls.push_back(std::move(call));
    }
    return calls;
}

// What a call or getter lacks of `languages`: the codes, empty when nothing.
QStringList langMissing(const LangCall &call, const std::vector<Lang> &languages) {
    QStringList missing;
    const auto wants = [&languages](Lang lang) {
        return std::find(languages.begin(), languages.end(), lang) != languages.end();
    };
    std::optional<QString> german;
    bool hasGerman = false;
    std::optional<QString> given[6];
    bool present[6] = {};
    if (!call.getter.isEmpty()) {
        for (const StringTables::Getter &getter : StringTables::getters()) {
            if (QString::fromUtf8(getter.name) != call.getter) continue;
            present[Lang::sq] = present[Lang::en] = present[Lang::sr] = true;
            if (getter.wording.de != nullptr) {
                present[Lang::de] = hasGerman = true;
                german = QString::fromUtf8(getter.wording.de);
            }
        }
    } else {
        for (std::size_t i = 0; i < call.arguments.size() && i < 6; ++i) {
            present[i] = !call.arguments[i].text.has_value() || !call.arguments[i].text->trimmed().isEmpty();
            given[i] = call.arguments[i].text;
        }
        hasGerman = present[Lang::de];
        german = given[Lang::de];
    }
    // A text that is the same in the three first languages ("PDF") is the same in all six.
    const auto wording = [&call](int index) -> std::optional<QString> {
        if (!call.getter.isEmpty()) {
            for (const StringTables::Getter &getter : StringTables::getters()) {
                if (QString::fromUtf8(getter.name) != call.getter) continue;
                const char *words[] = {getter.wording.sq, getter.wording.en, getter.wording.sr};
                return QString::fromUtf8(words[index]);
            }
            return std::nullopt;
        }
        return static_cast<std::size_t>(index) < call.arguments.size() ? call.arguments[static_cast<std::size_t>(index)].text
                                                                        : std::nullopt;
    };
    const bool neutral = wording(0).has_value() && !wording(0)->isEmpty() && wording(0) == wording(1) && wording(1) == wording(2);
    for (const Lang lang : Lang::values()) {
        if (!wants(lang)) continue;
        if (neutral) continue;
        bool has = present[lang.index()];
        // Italian and French not given come from the dictionaries, keyed by the German wording.
        if (!has && (lang == Lang::it || lang == Lang::fr) && hasGerman && german.has_value()) {
            has = StringTables::dictionaryIndex(*german) >= 0;
        }
        if (!has) missing << lang.code();
    }
    return missing;
}

// A module: the files whose path (from the source folder) begins with one of `paths`, and the
// languages its texts are shown in.
struct LangModule {
    const char *name;
    std::vector<const char *> paths;
    std::vector<Lang> languages;
};

const std::vector<Lang> kInterfaceLanguages{Lang::sq, Lang::en, Lang::sr};
const std::vector<Lang> kDocumentLanguages{Lang::sq, Lang::en, Lang::sr, Lang::de, Lang::it, Lang::fr};

const std::vector<LangModule> &langModules() {
    static const std::vector<LangModule> modules{
        {"production", {"features/production/"}, kInterfaceLanguages},
        {"stock", {"features/stock/"}, kInterfaceLanguages},
        {"field", {"features/field/"}, kInterfaceLanguages},
        {"finance", {"features/finance/"}, kInterfaceLanguages},
        {"team", {"features/team/"}, kInterfaceLanguages},
        {"console", {"features/admin/"}, kInterfaceLanguages},
        {"invoice document", {"features/finance/invoice_pdf."}, kDocumentLanguages},
        {"quote document",
         {"features/quotes/documents/quote_pdf", "features/quotes/documents/document_names.", "features/quotes/documents/sheet_item."},
         kDocumentLanguages},
        {"customer portal", {"features/portal/"}, kDocumentLanguages},
    };
    return modules;
}

// The source folder, as the build folder that holds this program records it.
QString langSourceFolder() {
    QFile cache(QCoreApplication::applicationDirPath() + QStringLiteral("/CMakeCache.txt"));
    if (!cache.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QTextStream lines(&cache);
    while (!lines.atEnd()) {
        const QString line = lines.readLine();
        if (line.startsWith(QLatin1String("CMAKE_HOME_DIRECTORY:INTERNAL="))) return line.section(u'=', 1);
    }
    return {};
}

// The sources of a module: path (from the source folder) → text.
std::vector<std::pair<QString, QString>> langSources(const QString &root, const LangModule &module) {
    std::vector<std::pair<QString, QString>> sources;
    QDirIterator files(root + QStringLiteral("/features"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = QDir(root).relativeFilePath(path);
        const bool inModule = std::any_of(module.paths.begin(), module.paths.end(),
                                          [&relative](const char *prefix) { return relative.startsWith(QLatin1String(prefix)); });
        if (!inModule) continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) sources.emplace_back(relative, QString::fromUtf8(file.readAll()));
    }
    return sources;
}

struct LangCheckCase {
    const char *name;
    const char *source;
    bool document;
    const char *missing; // the codes lacking, joined by ","; empty: complete
};

TEST(StringLanguages, TheCheckReadsCallsAsTheCodeWritesThem) {
    const std::vector<LangCheckCase> cases{
        {"three wordings", R"(s.t(QStringLiteral("Po"), QStringLiteral("Yes"), QStringLiteral("Da")))", false, ""},
        {"an empty Serbian", R"(s.t(QStringLiteral("Po"), QStringLiteral("Yes"), QStringLiteral("")))", false, "sr"},
        {"a blank English", R"(_s.t(QStringLiteral("Po"), QStringLiteral("  "), QStringLiteral("Da")))", false, "en"},
        {"words made at run time", R"(s.t(QString::fromUtf8(row.sq), row.en + u'.', QStringLiteral("Da")))", false, ""},
        {"a document without German", R"(s.t(QStringLiteral("Faturë"), QStringLiteral("Invoice"), QStringLiteral("Faktura")))", true,
         "de,it,fr"},
        {"German the dictionaries know", R"(s.t(pt("Vlera"), pt("Amount"), pt("Iznos"), pt("Betrag")))", true, ""},
        {"German they do not know", R"(s.t(pt("Paguar"), pt("Paid"), pt("Plaćeno"), pt("Bezahlt")))", true, "it,fr"},
        {"all six given", R"(x->t(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D" "e"), QStringLiteral("E"), QStringLiteral("F")))",
         true, ""},
        {"a getter with German", R"(over(s.amount()))", true, ""},
        {"a getter without", R"(s.vatNo() + u' ')", true, "de,it,fr"},
        {"the same in every language", R"(s.t(QStringLiteral("PDF"), QStringLiteral("PDF"), QStringLiteral("PDF")) + s.pdf())", true, ""},
        {"a call in a comment", R"(// s.t(QStringLiteral("A"), QStringLiteral(""), QStringLiteral("C")))", false, ""},
        {"a comma inside a text", R"(StringsX::s(this).t(QStringLiteral("a, b"), QStringLiteral("c, d"), QStringLiteral("e, f")))", false, ""},
    };
    for (const LangCheckCase &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList missing;
        for (const LangCall &call : langCalls(QStringLiteral("case.cpp"), QString::fromUtf8(c.source))) {
            missing << langMissing(call, c.document ? kDocumentLanguages : kInterfaceLanguages);
        }
        EXPECT_EQ(missing.join(u','), QString::fromUtf8(c.missing));
    }
    const std::vector<LangCall> calls = langCalls(QStringLiteral("case.cpp"), QStringLiteral("a;\ns.t(QStringLiteral(\"x\\u00EB\\n\"),\n y, z)"));
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].line, 2);
    ASSERT_EQ(calls[0].arguments.size(), 3U);
    EXPECT_EQ(calls[0].arguments[0].text, std::optional<QString>(QStringLiteral("xë\n")));
    EXPECT_FALSE(calls[0].arguments[1].text.has_value());
}

// Every text of every module, read from the sources: each one lacking a language is named with
// its place, so that whoever wrote it sees what to add.
TEST(StringLanguages, EveryTextOfAModuleInEveryLanguageTheModuleIsShownIn) {
    const QString root = langSourceFolder();
    ASSERT_FALSE(root.isEmpty()) << "the build folder's CMakeCache.txt names no source folder";
    for (const LangModule &module : langModules()) {
        SCOPED_TRACE(module.name);
        int texts = 0;
        QStringList gaps;
        for (const auto &[path, source] : langSources(root, module)) {
            for (const LangCall &call : langCalls(path, source)) {
                const bool document = module.languages.size() > kInterfaceLanguages.size();
                // On screens the shared getters carry their own three wordings.
                if (!call.getter.isEmpty() && !document) continue;
                ++texts;
                const QStringList missing = langMissing(call, module.languages);
                if (call.getter.isEmpty() && call.arguments.size() < 3) {
                    gaps << QStringLiteral("%1:%2: fewer than three wordings").arg(call.file).arg(call.line);
                } else if (!missing.isEmpty()) {
                    const QString what = !call.getter.isEmpty() ? QStringLiteral("S::") + call.getter + QStringLiteral("()")
                                         : call.arguments[1].text.has_value()
                                             ? QStringLiteral("\"") + *call.arguments[1].text + QStringLiteral("\"")
                                             : call.arguments[1].source;
                    gaps << QStringLiteral("%1:%2: %3 lacks %4").arg(call.file).arg(call.line).arg(what, missing.join(QStringLiteral(", ")));
                }
            }
        }
        // A module whose texts cannot be found is no module checked.
        EXPECT_GT(texts, 0);
        EXPECT_TRUE(gaps.isEmpty()) << gaps.join(u'\n').toStdString();
    }
}

} // namespace
} // namespace tesmaro
