#pragma once

#include <QObject>

// One method per service endpoint.
class RequestRepository : public QObject
{
    Q_OBJECT

public:
    explicit RequestRepository(QObject *parent = nullptr) : QObject(parent) {}
};
