-- Practice Log: adds up how long each score was played and keeps the totals in a data file.
--
-- The file practice-log.txt holds one line per score:
--   <seconds played> TAB <runs> TAB <last played, unix seconds> TAB <title>
-- The title comes last so that it may hold any text but a tab or a line end.

local LOG_FILE = "practice-log.txt"

local entries = {} -- title -> { seconds = n, runs = n, last = unix seconds }
local current_title = nil -- title of the open score, from file.open
local started_at = nil -- unix seconds when the running playback started, nil when stopped
local playing_title = nil
local ui = {}

-- The name a score is logged under: its title and artist, or a stand-in when the file has none.
local function title_of(song)
    if song == nil then
        return "(no title)"
    end
    local title = song.title or ""
    if title == "" then
        title = "(no title)"
    end
    if song.artist and song.artist ~= "" then
        title = title .. " - " .. song.artist
    end
    -- Tabs and line ends would break the line format.
    return (title:gsub("[\t\r\n]", " "))
end

local function parse(text)
    local out = {}
    for line in text:gmatch("[^\n]+") do
        local seconds, runs, last, title = line:match("^(%d+)\t(%d+)\t(%d+)\t(.+)$")
        if seconds then
            out[title] = { seconds = tonumber(seconds), runs = tonumber(runs), last = tonumber(last) }
        end
    end
    return out
end

local function sorted_titles()
    local titles = {}
    for title in pairs(entries) do
        titles[#titles + 1] = title
    end
    -- Most practised first; equal times by title, so the order is stable.
    table.sort(titles, function(a, b)
        if entries[a].seconds ~= entries[b].seconds then
            return entries[a].seconds > entries[b].seconds
        end
        return a < b
    end)
    return titles
end

local function serialize()
    local lines = {}
    for _, title in ipairs(sorted_titles()) do
        local e = entries[title]
        lines[#lines + 1] = string.format("%d\t%d\t%d\t%s", e.seconds, e.runs, e.last, title)
    end
    return table.concat(lines, "\n") .. (#lines > 0 and "\n" or "")
end

local function duration_text(seconds)
    return string.format("%d:%02d:%02d", math.floor(seconds / 3600), math.floor(seconds / 60) % 60,
        seconds % 60)
end

-- Titles are UTF-8: count characters, not bytes, and never cut one in half.
local function char_count(text)
    return #(text:gsub("[\128-\191]", ""))
end

local function fit(text, width)
    if char_count(text) > width then
        local cut = 0
        local chars = 0
        for pos in text:gmatch("()[^\128-\191]") do
            if chars == width - 3 then
                cut = pos - 1
                break
            end
            chars = chars + 1
        end
        text = text:sub(1, cut) .. "..."
    end
    return text .. string.rep(" ", width - char_count(text))
end

local function report()
    local titles = sorted_titles()
    if #titles == 0 then
        return "Nothing played yet."
    end
    local lines = { string.format("%-40s %10s %5s", "Score", "Time", "Runs") }
    local total = 0
    for _, title in ipairs(titles) do
        local e = entries[title]
        total = total + e.seconds
        lines[#lines + 1] = string.format("%s %10s %5d", fit(title, 40), duration_text(e.seconds),
            e.runs)
    end
    lines[#lines + 1] = string.format("%-40s %10s", "Total", duration_text(total))
    return table.concat(lines, "\n")
end

local function refresh()
    if ui.label then
        plugin.set_label_text(ui.label, report())
    end
end

local function save()
    local ok, err = plugin.write_data(LOG_FILE, serialize())
    if not ok then
        print("practice log: cannot save: " .. tostring(err))
    end
end

local function load()
    local text, err = plugin.read_data(LOG_FILE)
    if text == nil then
        print("practice log: cannot read: " .. tostring(err))
        return
    end
    entries = parse(text)
end

-- Adds the running playback, if any, to its score's total.
local function finish_run()
    if started_at == nil then
        return
    end
    local now = plugin.now_unix()
    local e = entries[playing_title] or { seconds = 0, runs = 0, last = 0 }
    -- A clock set back while playing must not subtract time.
    e.seconds = e.seconds + math.max(0, now - started_at)
    e.runs = e.runs + 1
    e.last = now
    entries[playing_title] = e
    started_at = nil
    playing_title = nil
    save()
    refresh()
end

local function open()
    if not ui.window then
        ui.window = plugin.new_window("Practice Log")
        ui.label = plugin.new_mono_label(report())
        local clear = plugin.new_button("Clear log", function()
            entries = {}
            save()
            refresh()
        end)
        plugin.window_set_content(ui.window, plugin.new_vbox(ui.label, clear))
    end
    refresh()
    plugin.window_show(ui.window)
end

plugin.on_init = function()
    load()
    plugin.add_toolbar_item("Practice Log", open)
    plugin.on("file.open", function(p)
        current_title = title_of(p.song)
    end)
    plugin.on("file.close", function()
        current_title = nil
    end)
    -- playback.start runs on the UI thread, playback.stop on the UI thread or the playback
    -- thread; calls into one plugin never overlap, so the two never race on the fields above.
    plugin.on("playback.start", function(p)
        finish_run() -- a restart ends the earlier run first
        started_at = plugin.now_unix()
        playing_title = p.song and title_of(p.song) or current_title or title_of(nil)
    end)
    plugin.on("playback.stop", function()
        finish_run()
    end)
end

plugin.on_shutdown = function()
    finish_run()
end
