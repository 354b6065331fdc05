#pragma once

#include "app/formmain.h"

#include <QApplication>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "programfolder.h"

// The main window loaded in the program folder the test has set up, as the start does it;
// its exit runs `ender` instead of ending the test process.
inline std::unique_ptr<FormMain> LoadMainWindow(std::function<void()> ender = [] {})
{
    auto window = std::make_unique<FormMain>();
    window->SetProcessEnderForTesting(std::move(ender));
    window->Form_Load();
    return window;
}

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
        window = LoadMainWindow();
        return *window;
    }

    ProgramFolder folder;
    std::unique_ptr<FormMain> window;
};
