// A private data tree for the model manager's tests: small models and textures written by
// the tests themselves (each model's polygon count names where it came from), the 3D library
// open with the tree's search paths, and a fresh model manager over a scene of its own.
#pragma once

#include "front/models/modelCache.h"
#include "front/models/modelFiles.h"
#include "front/models/modelInstance.h"
#include "port/rwl/modelFormat.h"
#include "support/savedGlobals.h"

#include <gtest/gtest.h>

#include <string>

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A model of n triangles.
    static port::rwl::ModelDesc Triangles(int n);
    // Writes a text model (data/models/<name>) or a binary one (<dir>/<base>.rwb).
    void WriteText(const std::string& name, int triangles);
    void WriteBinary(const std::string& dir, const std::string& name, int triangles,
                     bool withClump = true);
    // A small texture bitmap in data/rasters (and data/textures).
    void WriteTexture(const std::string& name);

    std::string root;
    std::string savedRoot, savedCdRom;
    testsupport::SavedGlobals saved; // the settings the tests change
    Scene3D* scene = nullptr;
};
