// The site figures as JSON: the example to the byte, and a model with every kind of trouble parsed by
// a real JSON parser (Python's json module).
#include "site/site_json.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace stackgen::sitecalc {
namespace {

TEST(SiteJson, ShippedExample) {
  Model m;
  // Vs goes in as km/s and comes out as m/s: 0.18 is written as 180.
  m.layers = {{4, 0.18, 1.8, 10}, {8, 0.3, 1.9, 15}, {12.5, 0.52, 2.0, 25}};
  m.halfspace_vs = 2.5;
  m.halfspace_density = 2.4;
  JsonWriter w;
  write_site_json(w, site_figures(m, {}, 25.0), units_plausibility(m, {}));
  // The whole text is compared, so a change in key order or in one digit fails here. Layer numbers
  // count from 1 and a lower of 0 is the halfspace, but largest_ratio is an index from 0: 2 is the
  // third interface, with ratio 5.77.
  EXPECT_EQ(
      w.text(),
      "{\"units\":{\"thickness\":\"m\",\"vs\":\"km/s\",\"trusted\":true,\"flags\":[]},\"H_m\":24.5,"
      "\"travel_time_s\":0.07292735042735043,\"vs_avg_m_s\":335.950776443012,\"T0_s\":0.29170940170940174,"
      "\"f0_Hz\":4.53813567652825,\"f0_amplification\":7.461192920198808,\"second_peak_Hz\":10."
      "445619271767715,\"second_peak_amplification\":5.651421478526744,\"transfer_top_Hz\":25,"
      "\"vs_z\":[{\"depth_m\":30,\"vs_m_s\":399.3219490551656,\"from_halfspace_m\":5.5}],"
      "\"classes\":{\"asce7_16\":\"C\",\"asce7_22\":\"CD\",\"en1998_1\":\"B\",\"asce7_16_ft\":\"C\","
      "\"asce7_22_ft\":\"CD\"},\"en1998_1_type_e\":{\"decided\":true,\"flagged\":false,\"base_m\":24.5},"
      "\"interfaces\":[{\"upper\":1,\"lower\":2,\"depth_m\":4,\"ratio\":1.759259259259259},{\"upper\":2,"
      "\"lower\":3,\"depth_m\":12,\"ratio\":1.824561403508772},{\"upper\":3,\"lower\":0,\"depth_m\":24.5,"
      "\"ratio\":5.769230769230769}],\"largest_ratio\":2,\"inversions\":[],\"target_Hz\":25,"
      "\"layers\":[{\"layer\":1,\"top_m\":0,\"thickness_m\":4,\"vs_m_s\":180,\"fmax_Hz\":11.25,"
      "\"too_thick\":true,\"sublayers\":3},{\"layer\":2,\"top_m\":4,\"thickness_m\":8,\"vs_m_s\":300,"
      "\"fmax_Hz\":9.375,\"too_thick\":true,\"sublayers\":3},{\"layer\":3,\"top_m\":12,\"thickness_m\":12.5,"
      "\"vs_m_s\":520,\"fmax_Hz\":10.4,\"too_thick\":true,\"sublayers\":3}],\"issues\":[]}");
}

TEST(SiteJson, TroubleParsesWithPlaces) {
#ifndef STACKGEN_PYTHON3
  GTEST_SKIP() << "no python3 found at configure time";
#else
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Model m;
  // One trouble per layer: a Vs of 180 where km/s is expected, a negative thickness, all zeros, a
  // NaN Vs, and a layer so thick and slow that 1000 Hz would take 4e9 sub-layers, which is written
  // as null.
  m.layers = {{4, 180, 1.8, 10}, {-3, 0.3, 1.9, 15}, {0, 0, 0, 0}, {5, nan, 2, 1}, {1e6, 0.001, 2, 1}};
  m.layers[1].thickness_place = 1;
  m.layers[0].vs_place = 0;
  m.halfspace_vs = nan;
  const double depths[] = {-1, 2};
  // The title must trigger the feet flag and also survive as JSON, with its quotes, a control
  // character and a byte that is not UTF-8.
  const std::string_view titles[] = {"Vs \"in\" ft\x01\xff"};
  JsonWriter w;
  write_site_json(w, site_figures(m, depths, 1000.0), units_plausibility(m, titles),
                  [](JsonWriter& j, Place p) {
                    j.begin_object().key("file").string("m\xe9.txt").key("line").integer(p + 7).end_object();
                  });
  std::string path = (std::filesystem::temp_directory_path() / "site_json_test.XXXXXX").string();
  // mkstemp fills in the X characters of path itself and creates the file; only the name is
  // needed, so the descriptor is closed.
  const int fd = mkstemp(path.data());
  ASSERT_GE(fd, 0);
  close(fd);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // Python opens the file.
  std::ofstream(path, std::ios::binary) << w.text() << '\n' << w.text() << '\n';  // JSON Lines
  const std::string out = path + ".out";
  const std::string cmd = std::string(STACKGEN_PYTHON3) + " " + STACKGEN_SOURCE_DIR +
                          "/tests/site/json_check.py --documents " + path + " > " + out;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::stringstream parsed;
  parsed << std::ifstream(out).rdbuf();
  std::filesystem::remove(path);
  std::filesystem::remove(out);
  const std::string doc = parsed.str();
  // These are spelled as the Python script prints them, with a space after each colon and U+FFFD
  // escaped, so they match its output and not the writer's compact text.
  for (const char* want : {
           "\"H_m\": null",
           "\"code\": \"thickness-negative\"",
           "\"place\": {\"file\": \"m\\ufffd.txt\", \"line\": 8}",
           "\"code\": \"vs-above-10\"",
           "\"code\": \"title-feet\"",
           "\"code\": \"depth-not-positive\"",
           "\"sublayers\": null",
           "\"trusted\": false",
           "\"value\": null",
       }) {
    EXPECT_NE(doc.find(want), std::string::npos) << want << " in\n" << doc;
  }
  // One output line for each of the two documents written.
  EXPECT_EQ(std::count(doc.begin(), doc.end(), '\n'), 2);
#endif
}

}  // namespace
}  // namespace stackgen::sitecalc
