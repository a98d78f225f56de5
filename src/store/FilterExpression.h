// Filter expressions of the datasets: comparisons of columns with literals, AND/OR/NOT, IS NULL.
#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class FilterExpression
{
public:
    struct Node;
    // Parses the text; column names are resolved to indexes with columnIndex (-1 = unknown,
    // which is an error). Throws EDatabaseError with a German text on a syntax error.
    static std::unique_ptr<FilterExpression> parse(const QString &text,
                                                   const std::function<int(const QString &)> &columnIndex);
    ~FilterExpression();
    bool matches(const std::function<QVariant(int)> &columnValue) const;

private:
    FilterExpression() = default;
    std::unique_ptr<Node> m_root;
};

// Comparison of two values as the filters and Locate do it: numbers numerically, texts without
// regard to case. Answers <0, 0, >0; NULL sorts first.
int CompareValues(const QVariant &a, const QVariant &b, bool caseInsensitive = true);
