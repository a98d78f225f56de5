/*
 * Parses a text filter into a tree of Nodes and evaluates it row by row. The Parser turns the
 * whole text into tokens first, then descends by precedence: OR, AND, NOT, a single comparison,
 * operand. Column names are resolved to indices once through the columnIndex callback. matches
 * then reads values through the columnValue callback with those indices and converts the root's
 * result with truth. Any syntax error or unknown field throws EDatabaseError, so a bad filter
 * never yields an expression.
 */
#include "store/FilterExpression.h"

#include "store/DatabaseError.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <vector>

namespace {
// Treats the listed number and bool types as numbers, with true counting as 1. Text counts as a
// number only when it parses fully after trimming.
bool isNumeric(const QVariant &v, double *out)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
    case QMetaType::Short:
    case QMetaType::UInt:
        *out = v.toDouble();
        return true;
    case QMetaType::QString: {
        bool ok = false;
        QString s = v.toString().trimmed();
        *out = s.toDouble(&ok);
        if (!ok) {
            // Accepts a decimal comma as a second try; for example, " 3,5 " fails the first parse
            // and then gives 3.5.
            s.replace(QLatin1Char(','), QLatin1Char('.'));
            *out = s.toDouble(&ok);
        }
        return ok;
    }
    default:
        return false;
    }
}
} // namespace

int CompareValues(const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    // Null or invalid values sort before every other value, and two of them compare equal.
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    const bool aText = a.typeId() == QMetaType::QString;
    const bool bText = b.typeId() == QMetaType::QString;
    double x = 0, y = 0;
    // Numeric comparison applies unless both sides are text. For example, "10" against "9" as two
    // strings compares as text and gives -1, while the number 10 against "9" gives 1.
    if (!(aText && bText) && isNumeric(a, &x) && isNumeric(b, &y))
        return x < y ? -1 : (x > y ? 1 : 0);
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
        const QDateTime p = a.toDateTime(), q = b.toDateTime();
        return p < q ? -1 : (p > q ? 1 : 0);
    }
    // The fallback compares text; only the sign of the result is kept, so callers always get -1, 0
    // or 1.
    const int c =
        QString::compare(a.toString(), b.toString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// One tree node. op is used only by Compare, value only by Literal and column only by Column. Not,
// IsNull and IsNotNull use only left.
struct FilterExpression::Node
{
    enum Kind { Literal, Column, And, Or, Not, Compare, IsNull, IsNotNull, Like } kind = Literal;
    QString op;
    QVariant value;
    int column = -1;
    std::unique_ptr<Node> left, right;

    QVariant eval(const std::function<QVariant(int)> &col) const
    {
        switch (kind) {
        case Literal:
            return value;
        case Column:
            return col(column);
        case And:
            // The C++ && and || short-circuit, so the right side is not evaluated and its column
            // is not read once the left decides.
            return truth(left->eval(col)) && truth(right->eval(col));
        case Or:
            return truth(left->eval(col)) || truth(right->eval(col));
        case Not:
            return !truth(left->eval(col));
        case IsNull: {
            const QVariant v = left->eval(col);
            return !v.isValid() || v.isNull();
        }
        case IsNotNull: {
            const QVariant v = left->eval(col);
            return v.isValid() && !v.isNull();
        }
        case Like:
            return like(left->eval(col), right->eval(col));
        case Compare: {
            const QVariant a = left->eval(col), b = right->eval(col);
            // A null on either side makes every comparison false, including "<>"; for example,
            // "Ertrag <> 5" does not match a row whose Ertrag is null.
            if (!a.isValid() || a.isNull() || !b.isValid() || b.isNull())
                return false;
            // A text literal ending in "*" matches every value that starts with it.
            if (op == QLatin1String("=") && right->kind == Literal && b.typeId() == QMetaType::QString &&
                b.toString().endsWith(QLatin1Char('*')))
                return a.toString().startsWith(b.toString().chopped(1), Qt::CaseInsensitive);
            // The wildcard case above applies only to "=" with the literal on the right, so "Name
            // = 'Wei*'" matches "Weizen" and "weiss", while "'Wei*' = Name" compares the text
            // literally.
            const int c = CompareValues(a, b);
            if (op == QLatin1String("="))
                return c == 0;
            if (op == QLatin1String("<>"))
                return c != 0;
            if (op == QLatin1String("<"))
                return c < 0;
            if (op == QLatin1String("<="))
                return c <= 0;
            if (op == QLatin1String(">"))
                return c > 0;
            // The parser produces only the six operators checked in tokenize, so the remaining
            // case here is ">=".
            return c >= 0;
        }
        }
        return false;
    }

    // Text is true when it is not empty, so the string "0" counts as true. Other values are true
    // when they are not zero as numbers.
    static bool truth(const QVariant &v)
    {
        if (!v.isValid() || v.isNull())
            return false;
        if (v.typeId() == QMetaType::QString)
            return !v.toString().isEmpty();
        return v.toDouble() != 0;
    }

    static bool like(const QVariant &a, const QVariant &pattern)
    {
        if (!a.isValid() || a.isNull())
            return false;
        // Translates the pattern character by character into an anchored, case-insensitive regular
        // expression: % and * become ".*", _ and ? become ".", and every other character is
        // escaped. For example, 'W_iz%' matches "Weizen".
        QString rx;
        for (QChar c : pattern.toString()) {
            if (c == QLatin1Char('%') || c == QLatin1Char('*'))
                rx += QStringLiteral(".*");
            else if (c == QLatin1Char('_') || c == QLatin1Char('?'))
                rx += QLatin1Char('.');
            else
                rx += QRegularExpression::escape(QString(c));
        }
        return QRegularExpression(QRegularExpression::anchoredPattern(rx), QRegularExpression::CaseInsensitiveOption)
            .match(a.toString())
            .hasMatch();
    }
};

namespace {
// A lexical token; End marks the end of the input so that peek never reads past the vector.
struct Token
{
    enum Type { End, Ident, Number, String, Op, LParen, RParen } type = End;
    QString text;
};

class Parser
{
public:
    Parser(const QString &text, const std::function<int(const QString &)> &columnIndex)
        : m_text(text), m_columnIndex(columnIndex)
    {
        // Tokenizing in the constructor makes a lexical error such as an unclosed quote throw
        // before any parsing starts.
        tokenize();
    }

    std::unique_ptr<FilterExpression::Node> parse()
    {
        auto node = parseOr();
        // Tokens left over mean trailing text, as in "a = 1 = 2", and make the whole filter
        // invalid.
        if (peek().type != Token::End)
            fail();
        return node;
    }

private:
    using NodePtr = std::unique_ptr<FilterExpression::Node>;

    [[noreturn]] void fail() const
    {
        throw EDatabaseError(QStringLiteral("Der Filter \"%1\" ist ungültig.").arg(m_text));
    }

    void tokenize()
    {
        int i = 0;
        const int n = int(m_text.size());
        while (i < n) {
            const QChar c = m_text.at(i);
            if (c.isSpace()) {
                ++i;
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                const QChar quote = c;
                QString s;
                ++i;
                for (;;) {
                    if (i >= n)
                        fail();
                    if (m_text.at(i) == quote) {
                        // Either quote character may delimit a string; a doubled quote inside
                        // stands for one, so 'O''Brien' gives O'Brien.
                        if (i + 1 < n && m_text.at(i + 1) == quote) {
                            s += quote;
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    s += m_text.at(i++);
                }
                m_tokens.push_back({Token::String, s});
            } else if (c == QLatin1Char('[')) {
                // Text in square brackets becomes an identifier taken verbatim, spaces included,
                // and is not checked for keywords.
                const int end = int(m_text.indexOf(QLatin1Char(']'), i));
                if (end < 0)
                    fail();
                m_tokens.push_back({Token::Ident, m_text.mid(i + 1, end - i - 1)});
                i = end + 1;
            } else if (c.isDigit() || (c == QLatin1Char('-') && i + 1 < n && m_text.at(i + 1).isDigit() &&
                                       (m_tokens.empty() || m_tokens.back().type == Token::Op ||
                                        m_tokens.back().type == Token::LParen))) {
                // A leading '-' counts as a sign only at the start or after an operator or '('. So
                // "x > -3" gives the number -3, while in "x-3" the '-' reaches the operator branch
                // and fails.
                int j = i + 1;
                while (j < n && (m_text.at(j).isDigit() || m_text.at(j) == QLatin1Char('.')))
                    ++j;
                m_tokens.push_back({Token::Number, m_text.mid(i, j - i)});
                i = j;
            } else if (c.isLetter() || c == QLatin1Char('_')) {
                int j = i + 1;
                // Dots are part of an identifier, so a qualified name such as "T.Name" stays one
                // token for the columnIndex callback.
                while (j < n && (m_text.at(j).isLetterOrNumber() || m_text.at(j) == QLatin1Char('_') ||
                                 m_text.at(j) == QLatin1Char('.')))
                    ++j;
                m_tokens.push_back({Token::Ident, m_text.mid(i, j - i)});
                i = j;
            } else if (c == QLatin1Char('(')) {
                m_tokens.push_back({Token::LParen, QStringLiteral("(")});
                ++i;
            } else if (c == QLatin1Char(')')) {
                m_tokens.push_back({Token::RParen, QStringLiteral(")")});
                ++i;
            } else {
                QString op(c);
                if (i + 1 < n) {
                    const QString two = m_text.mid(i, 2);
                    // Two-character operators are tried first so that "<=" is not split into "<"
                    // and "="; "!=" is then stored as "<>".
                    if (two == QLatin1String("<>") || two == QLatin1String("<=") || two == QLatin1String(">=") ||
                        two == QLatin1String("!="))
                        op = two;
                }
                if (op == QLatin1String("!="))
                    op = QStringLiteral("<>");
                // Any other character, such as "+", makes the filter invalid.
                if (!QStringList{QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("<"), QStringLiteral("<="),
                                 QStringLiteral(">"), QStringLiteral(">=")}
                         .contains(op))
                    fail();
                m_tokens.push_back({Token::Op, op});
                i += int(op.size());
            }
        }
        m_tokens.push_back({Token::End, QString()});
    }

    const Token &peek() const { return m_tokens[m_pos]; }
    Token next() { return m_tokens[m_pos++]; }
    // Keywords match identifiers case-insensitively and are consumed only on a match.
    bool keyword(const char *word)
    {
        if (peek().type == Token::Ident && peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) {
            ++m_pos;
            return true;
        }
        return false;
    }

    NodePtr binary(FilterExpression::Node::Kind kind, NodePtr l, NodePtr r)
    {
        auto n = std::make_unique<FilterExpression::Node>();
        n->kind = kind;
        n->left = std::move(l);
        n->right = std::move(r);
        return n;
    }

    // Left-associative loops give AND a higher precedence than OR; for example, "a = 1 or b = 2
    // and c = 3" becomes Or(a = 1, And(b = 2, c = 3)).
    NodePtr parseOr()
    {
        auto l = parseAnd();
        while (keyword("or"))
            l = binary(FilterExpression::Node::Or, std::move(l), parseAnd());
        return l;
    }

    NodePtr parseAnd()
    {
        auto l = parseNot();
        while (keyword("and"))
            l = binary(FilterExpression::Node::And, std::move(l), parseNot());
        return l;
    }

    // The recursion allows stacked negations such as "not not x".
    NodePtr parseNot()
    {
        if (keyword("not"))
            return binary(FilterExpression::Node::Not, parseNot(), nullptr);
        return parseComparison();
    }

    // At most one comparison is parsed per operand pair. An operand without an operator is
    // returned as it stands, so a bare "Auswahl" filters by its truth value.
    NodePtr parseComparison()
    {
        auto l = parseOperand();
        if (keyword("is")) {
            const bool negated = keyword("not");
            if (!keyword("null"))
                fail();
            return binary(negated ? FilterExpression::Node::IsNotNull : FilterExpression::Node::IsNull, std::move(l),
                          nullptr);
        }
        if (keyword("like"))
            return binary(FilterExpression::Node::Like, std::move(l), parseOperand());
        if (peek().type == Token::Op) {
            const QString op = next().text;
            auto n = binary(FilterExpression::Node::Compare, std::move(l), parseOperand());
            n->op = op;
            return n;
        }
        return l;
    }

    NodePtr parseOperand()
    {
        const Token t = next();
        auto n = std::make_unique<FilterExpression::Node>();
        switch (t.type) {
        case Token::Number:
            n->kind = FilterExpression::Node::Literal;
            // A number containing a dot becomes a double, and any other number becomes a 64-bit
            // integer.
            n->value = t.text.contains(QLatin1Char('.')) ? QVariant(t.text.toDouble()) : QVariant(t.text.toLongLong());
            return n;
        case Token::String:
            n->kind = FilterExpression::Node::Literal;
            n->value = t.text;
            return n;
        // A parenthesised expression returns its own subtree, and the prepared node n is
        // discarded.
        case Token::LParen: {
            auto inner = parseOr();
            if (next().type != Token::RParen)
                fail();
            return inner;
        }
        case Token::Ident: {
            // true and false become the literals 1 and 0, and null becomes an invalid value, which
            // every comparison treats as null.
            if (t.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
                n->value = 1;
                return n;
            }
            if (t.text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
                n->value = 0;
                return n;
            }
            if (t.text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) {
                n->value = QVariant();
                return n;
            }
            // Any other identifier is looked up once here; a negative index means the field is
            // unknown and is reported by name.
            n->kind = FilterExpression::Node::Column;
            n->column = m_columnIndex(t.text);
            if (n->column < 0)
                throw EDatabaseError(QStringLiteral("Das Feld \"%1\" im Filter wurde nicht gefunden.").arg(t.text));
            return n;
        }
        default:
            fail();
        }
    }

    QString m_text;
    std::function<int(const QString &)> m_columnIndex;
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
};
} // namespace

FilterExpression::~FilterExpression() = default;

std::unique_ptr<FilterExpression> FilterExpression::parse(const QString &text,
                                                          const std::function<int(const QString &)> &columnIndex)
{
    std::unique_ptr<FilterExpression> expr(new FilterExpression);
    Parser parser(text, columnIndex);
    expr->m_root = parser.parse();
    return expr;
}

bool FilterExpression::matches(const std::function<QVariant(int)> &columnValue) const
{
    // The tree is built once in parse and only read here, so one expression can be evaluated for
    // many rows.
    return Node::truth(m_root->eval(columnValue));
}
