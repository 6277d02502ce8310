# Marks the generated LV2 description as a reverb: "a lv2:Plugin ;" -> "a lv2:Plugin, lv2:ReverbPlugin ;".
file(READ "${TTL}" content)
if(NOT content MATCHES "lv2:ReverbPlugin")
    string(REPLACE "\ta lv2:Plugin ;" "\ta lv2:Plugin, lv2:ReverbPlugin ;" content "${content}")
    file(WRITE "${TTL}" "${content}")
endif()
