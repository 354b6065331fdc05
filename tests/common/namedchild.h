#pragma once

#include <QObject>
#include <QString>
#include <gtest/gtest.h>

// The descendant of `root` that carries `name` as its objectName; a missing one fails
// the test at the caller and yields nullptr.
template<typename T>
T *Named(const QObject &root, const char *name)
{
    T *child = root.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << "no " << name << " below " << root.objectName().toStdString();
    return child;
}
