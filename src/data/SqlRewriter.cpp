#include "data/SqlRewriter.h"

#include "data/SqlEscapeForms.h"
#include "foundation/Error.h"

#include <QHash>

namespace planivo::sql {

namespace {

using namespace Qt::Literals::StringLiterals;

// Escape sequences nest by recursion; far deeper than any real text, far below the stack.
constexpr int kMaxNesting = 100;

// What, besides the end of the text, ends a scan of code.
enum Until : unsigned {
    kNothing = 0,
    kBrace = 1,    // the '}' of the enclosing escape sequence
    kArgument = 2, // a ',' or ')' outside parentheses: the end of an argument of fn, iif, limit
    kFi = 4,       // a {fi}
};
enum class Stopped { End, Brace, Comma, Paren, Fi };

bool isWordChar(QChar c)
{
    return c.isLetter() || c.isDigit() || c == u'_';
}

// Names of parameters, with '.'.
bool isNameChar(QChar c)
{
    return isWordChar(c) || c == u'#' || c == u'$';
}

bool isTagChar(QChar c)
{
    return isWordChar(c) || c == u'#';
}

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || isLineBreak(c);
}

// What may follow a '{' that opens nothing: {6F9619FF-8B86-...}.
bool isGuidChar(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f') || c == u'$'
        || c == u'-';
}

// A sequence whose content is one value. `head` is the sequence as written up to the
// content: a kind that is not ours stays as written.
QString valueForm(const QString& kind, const QString& head, const QString& content)
{
    const QString value = content.trimmed();
    if (kind == u"d")
        return escape::typedValue(value, "DATE"_L1);
    if (kind == u"t")
        return escape::typedValue(value, "TIME"_L1);
    if (kind == u"ts")
        return escape::typedValue(value, "TIMESTAMP"_L1);
    if (kind == u"bool")
        return escape::typedValue(value, "BOOLEAN"_L1);
    if (kind == u"e" || kind == u"oj")
        return value;
    if (kind == u"id")
        return escape::quotedIdentifier(value);
    if (kind == u"escape")
        return u"ESCAPE "_s + value;
    return head + content + u'}';
}

Error missing(QChar c)
{
    return Error(u"Falta o caractere '%1' em uma sequência de escape da consulta: verifique as chaves { } fora de aspas, "
                 "que abrem e fecham essas sequências"_s.arg(c));
}

class Rewriter {
public:
    explicit Rewriter(const QString& sql) : m_in(sql) {}

    RewrittenSql run()
    {
        RewrittenSql result;
        result.text.reserve(m_in.size());
        code(result.text, kNothing, true);
        result.parameters = m_parameters;
        return result;
    }

private:
    bool atEnd() const { return m_pos >= m_in.size(); }
    bool startsHere(QStringView s) const { return QStringView(m_in).sliced(m_pos).startsWith(s); }
    // The character after the current one; U+0000 at the end.
    QChar next() const { return m_pos + 1 < m_in.size() ? m_in[m_pos + 1] : QChar(); }

    void skipBlanks()
    {
        while (!atEnd() && isBlank(m_in[m_pos]))
            ++m_pos;
    }

    QString word()
    {
        const qsizetype start = m_pos;
        while (!atEnd() && isWordChar(m_in[m_pos]))
            ++m_pos;
        return m_in.sliced(start, m_pos - start);
    }

    // Code outside protected regions, appended to `out` until the end of the text or
    // the first of `until`, which is consumed.
    Stopped code(QString& out, unsigned until, bool parameters)
    {
        int depth = 0;       // open ( and [: a ',' or ')' inside them belongs to the argument
        int looseBraces = 0; // '{' kept as text: the '}' closing each is text too
        while (!atEnd()) {
            const QChar c = m_in[m_pos];
            switch (c.unicode()) {
            case u'\'':
            case u'"':
                quoted(out, c);
                continue;
            case u'-':
                if (next() == u'-') {
                    lineComment(out);
                    continue;
                }
                break;
            case u'/':
                if (next() == u'*') {
                    blockComment(out);
                    continue;
                }
                break;
            case u'$':
                if (dollarQuote(out))
                    continue;
                break;
            case u':':
                if (parameters && colon(out))
                    continue;
                break;
            case u'?':
                if (parameters) {
                    question(out);
                    continue;
                }
                break;
            case u'{':
                if (opensEscape()) {
                    if (escapeSequence(out, parameters) && (until & kFi))
                        return Stopped::Fi;
                    continue;
                }
                ++looseBraces;
                break;
            case u'}':
                if (looseBraces > 0) {
                    --looseBraces;
                } else if (until & kBrace) {
                    ++m_pos;
                    return Stopped::Brace;
                }
                break;
            case u'(':
            case u'[':
                ++depth;
                break;
            case u')':
                if (depth == 0 && (until & kArgument)) {
                    ++m_pos;
                    return Stopped::Paren;
                }
                [[fallthrough]];
            case u']':
                if (depth > 0)
                    --depth;
                break;
            case u',':
                if (depth == 0 && (until & kArgument)) {
                    ++m_pos;
                    return Stopped::Comma;
                }
                break;
            }
            out += c;
            ++m_pos;
        }
        return Stopped::End;
    }

    // One character of a protected region, as written.
    void plain(QString& out)
    {
        out += m_in[m_pos];
        ++m_pos;
    }

    // '...' or "..."; a doubled quote stays inside.
    void quoted(QString& out, QChar quote)
    {
        out += quote;
        ++m_pos;
        while (!atEnd()) {
            if (m_in[m_pos] != quote) {
                plain(out);
                continue;
            }
            out += quote;
            ++m_pos;
            if (atEnd() || m_in[m_pos] != quote)
                return;
            out += quote;
            ++m_pos;
        }
    }

    void lineComment(QString& out)
    {
        while (!atEnd() && !isLineBreak(m_in[m_pos]))
            plain(out);
    }

    // The server nests block comments, so a */ inside a nested one does not end the outer.
    void blockComment(QString& out)
    {
        int depth = 0;
        while (!atEnd()) {
            if (startsHere(u"/*")) {
                ++depth;
            } else if (startsHere(u"*/")) {
                --depth;
            } else {
                plain(out);
                continue;
            }
            out += m_in.sliced(m_pos, 2);
            m_pos += 2;
            if (depth == 0)
                return;
        }
    }

    // At '$': a dollar-quoted body when a tag opens here. Escape sequences inside it are
    // rewritten, parameters are not.
    bool dollarQuote(QString& out)
    {
        if (m_pos > 0 && (isWordChar(m_in[m_pos - 1]) || m_in[m_pos - 1] == u'$'))
            return false; // a '$' inside a name such as a$b$c
        qsizetype end = m_pos + 1;
        while (end < m_in.size() && isTagChar(m_in[end]))
            ++end;
        if (end >= m_in.size() || m_in[end] != u'$')
            return false;
        const QString tag = m_in.sliced(m_pos, end + 1 - m_pos);
        out += tag;
        m_pos = end + 1;
        while (!atEnd()) {
            if (m_in[m_pos] == u'$' && startsHere(tag)) {
                out += tag;
                m_pos += tag.size();
                return true;
            }
            if (m_in[m_pos] == u'{' && opensEscape())
                escapeSequence(out, false);
            else
                plain(out);
        }
        return true;
    }

    // At ':'. False when the colon is plain text.
    bool colon(QString& out)
    {
        if (next() == u':') {
            out += u"::";
            m_pos += 2;
            return true;
        }
        if (m_pos + 1 == m_in.size() || isBlank(next()) || next() == u'=')
            return false;
        if (m_pos > 0 && (isNameChar(m_in[m_pos - 1]) || m_in[m_pos - 1] == u'"'))
            return false;
        qsizetype end = m_pos + 1;
        QString name;
        if (m_in[end] == u'"') {
            // A doubled quote stands for one; an unterminated name runs to the end.
            for (++end; end < m_in.size(); ++end) {
                if (m_in[end] == u'"') {
                    ++end;
                    if (end == m_in.size() || m_in[end] != u'"')
                        break;
                }
                name += m_in[end];
            }
        } else {
            while (end < m_in.size() && (isNameChar(m_in[end]) || m_in[end] == u'.'))
                ++end;
            if (end == m_pos + 1)
                return false; // no name, as in arr[:]
            name = m_in.sliced(m_pos + 1, end - m_pos - 1);
        }
        out += namedMarker(name);
        m_pos = end;
        return true;
    }

    // At '?'.
    void question(QString& out)
    {
        if (next() == u'?') {
            out += u'?';
            m_pos += 2;
            return;
        }
        ++m_pos;
        if (m_dropping == 0)
            out += newMarker(u"?"_s);
    }

    QString namedMarker(const QString& name)
    {
        if (m_dropping > 0)
            return {};
        const QString key = name.toCaseFolded();
        if (const auto found = m_numbers.constFind(key); found != m_numbers.cend())
            return u'$' + QString::number(*found);
        m_numbers.insert(key, int(m_parameters.size() + 1));
        return newMarker(name);
    }

    QString newMarker(const QString& name)
    {
        m_parameters.append(name);
        return u'$' + QString::number(m_parameters.size());
    }

    // At '{': false when it is followed by four or more GUID characters.
    bool opensEscape() const
    {
        int count = 0;
        for (qsizetype i = m_pos + 1; i < m_in.size() && count < 4 && isGuidChar(m_in[i]); ++i)
            ++count;
        return count < 4;
    }

    // At a '{' that opens an escape sequence; the whole sequence is replaced by its form.
    // True for {fi}, which ends a conditional text and has no form.
    bool escapeSequence(QString& out, bool parameters)
    {
        if (m_nesting == kMaxNesting)
            throw Error(u"A consulta tem sequências de escape umas dentro das outras em mais de %1 níveis: verifique as "
                         "chaves { } fora de aspas"_s.arg(kMaxNesting));
        ++m_nesting;
        struct Leave {
            int& nesting;
            ~Leave() { --nesting; }
        } leave{m_nesting};

        const qsizetype start = m_pos;
        ++m_pos;
        skipBlanks();
        const QString kind = word().toLower();
        if (kind == u"fi") {
            rest(parameters);
            return true;
        }
        if (kind == u"if") {
            conditional(out, parameters);
        } else if (kind == u"fn" || kind == u"iif" || kind == u"limit") {
            out += call(kind, parameters);
            out += rest(parameters); // what stands between ')' and '}' stays
        } else {
            const QString head = m_in.sliced(start, m_pos - start);
            out += valueForm(kind, head, rest(parameters));
        }
        return false;
    }

    QString call(const QString& kind, bool parameters)
    {
        if (kind == u"iif")
            return escape::caseWhen(arguments(parameters, kind, 2, 3));
        if (kind == u"limit")
            return escape::limitClause(arguments(parameters, kind, 1, 2));
        skipBlanks();
        const QString name = word();
        return escape::functionCall(name, arguments(parameters));
    }

    // The rest of a sequence, up to its '}', which is consumed.
    QString rest(bool parameters)
    {
        QString text;
        if (code(text, kBrace, parameters) != Stopped::Brace)
            throw missing(u'}');
        return text;
    }

    // '(' arguments ')'; "()" has none.
    QStringList arguments(bool parameters)
    {
        skipBlanks();
        if (atEnd() || m_in[m_pos] != u'(')
            throw missing(u'(');
        ++m_pos;
        QStringList args;
        for (;;) {
            QString arg;
            const Stopped stopped = code(arg, kArgument | kBrace, parameters);
            args.append(arg.trimmed());
            if (stopped == Stopped::Paren)
                break;
            if (stopped != Stopped::Comma)
                throw missing(u')');
        }
        if (args.size() == 1 && args.front().isEmpty())
            args.clear();
        return args;
    }

    QStringList arguments(bool parameters, const QString& kind, qsizetype min, qsizetype max)
    {
        const QStringList args = arguments(parameters);
        if (args.size() < min || args.size() > max)
            throw Error(u"A sequência de escape '{%1}' da consulta recebeu %2 argumento(s), mas aceita de %3 a "
                            "%4: verifique as vírgulas e os parênteses"_s.arg(kind)
                            .arg(args.size())
                            .arg(min)
                            .arg(max));
        return args;
    }

    // {if condition} text {fi}: the text is scanned either way, so that sequences inside
    // it nest, but parameters of dropped text get no marker.
    void conditional(QString& out, bool parameters)
    {
        const bool keep = escape::namesPostgres(rest(parameters));
        QString dropped;
        if (!keep)
            ++m_dropping;
        const Stopped stopped = code(keep ? out : dropped, kFi, parameters);
        if (!keep)
            --m_dropping;
        if (stopped != Stopped::Fi)
            throw Error(u"Falta a sequência de escape '{fi}' que fecha o '{if}' da consulta"_s);
    }

    const QString& m_in;
    qsizetype m_pos = 0;
    QStringList m_parameters;
    QHash<QString, int> m_numbers; // case-folded name -> marker number
    int m_nesting = 0;
    int m_dropping = 0; // inside text dropped by {if}
};

} // namespace

RewrittenSql rewrite(const QString& sql)
{
    return Rewriter(sql).run();
}

} // namespace planivo::sql
