// The XML and OPC package layer shared by the office formats: the element
// tree and its parser/serializer, the in-memory zip Package, relationships,
// content types, part names, helpers and the preserved-content listing.
#pragma once

#include "core/package/content_types.hpp"
#include "core/package/native_helpers.hpp"
#include "core/package/package_helpers.hpp"
#include "core/package/part_names.hpp"
#include "core/package/preserved.hpp"
#include "core/package/relationships.hpp"
#include "core/package/xml.hpp"
#include "core/package/xml_element.hpp"
#include "core/package/zip_package.hpp"
