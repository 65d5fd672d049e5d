#pragma once

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QList>
#include <QSignalSpy>

#include <utility>

namespace qev::test {

// Watches a model while it lives: Qt's model tester checks each change
// against the rows the model holds then (a mismatch fails the test), and
// inserted() gives the first and last row that each insertion announced,
// in order.
class InsertLog
{
public:
    explicit InsertLog(QAbstractItemModel *model)
        : m_tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest),
          m_spy(model, &QAbstractItemModel::rowsInserted)
    {
    }

    QList<std::pair<int, int>> inserted() const
    {
        QList<std::pair<int, int>> rows;
        for (const QList<QVariant> &insertion : m_spy)
            rows.append({insertion.at(1).toInt(), insertion.at(2).toInt()});
        return rows;
    }

private:
    QAbstractItemModelTester m_tester;
    QSignalSpy m_spy;
};

} // namespace qev::test
