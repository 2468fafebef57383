// The shared office-package builders under the names these tests use.
#pragma once

#include "tests/support/office_package.hpp"

namespace core::doc_translate::testing_fixture {

using test_support::Entries;
using test_support::package_rels;
using test_support::relationship;
using test_support::relationships;
using test_support::word_document;
using test_support::word_paragraph;
using test_support::word_part;
using test_support::zip_of;
using test_support::zip_with_gap;

} // namespace core::doc_translate::testing_fixture
