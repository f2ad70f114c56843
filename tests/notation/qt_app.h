#pragma once

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <memory>

namespace corvanta::notation {

// Fonts and painting need an application object. It must be gone before main returns: torn
// down among the other static objects at exit, it can crash after every test has passed.
class QtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (QGuiApplication::instance() == nullptr)
            app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[15] = "notation_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};

} // namespace corvanta::notation
