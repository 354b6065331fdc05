#pragma once

#include "app/formmain.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

#include "programfolder.h"

// A temporary program folder and a main window loaded in it, whose exit does not end the
// test process. The look that a test attached is taken off again afterwards.
class LoadedMainWindowTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        window.reset();
        qApp->setStyleSheet(QString());
    }

    FormMain &loadedWindow()
    {
        window = std::make_unique<FormMain>();
        window->SetProcessEnderForTesting([] {});
        window->Form_Load();
        return *window;
    }

    ProgramFolder folder;
    std::unique_ptr<FormMain> window;
};
