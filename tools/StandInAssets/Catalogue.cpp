#include "tools/StandInAssets/Catalogue.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <stdexcept>

#include "tools/StandInAssets/StandInAssets.h"

namespace morvek::standin {
namespace {

// Rows of one picture folder, written briefly.
class Rows {
public:
    explicit Rows(std::string folder) : folder_(std::move(folder)) {}

    Rows& Add(const std::string& name, int w, int h, Look look, std::vector<std::string> captions = {}, int rows = 1,
              int cols = 1, const std::string& extension = ".png") {
        Picture p;
        p.Name = name;
        p.File = folder_ + name + extension;
        p.Width = w;
        p.Height = h;
        p.Rows = rows;
        p.Cols = cols;
        p.Draw = look;
        p.Captions = std::move(captions);
        p.Transparent = look != Look::Backdrop && look != Look::Felt;
        rows_.push_back(std::move(p));
        return *this;
    }
    Rows& Backdrop(const std::string& name, const std::string& caption) {
        return Add(name, 800, 600, Look::Backdrop, {caption}, 1, 1, ".bmp");
    }
    Rows& Panel(const std::string& name, int w, int h, const std::string& caption = {}) {
        return Add(name, w, h, Look::Panel, {caption});
    }
    // One button's four states, one above the other.
    Rows& Button(const std::string& name, int w, int h, const std::string& caption) {
        return Add(name, w, h, Look::Button, {caption}, 4, 1);
    }
    // Several buttons' frames interleaved: frame = state x buttons + button.
    Rows& Buttons(const std::string& name, int w, int h, std::vector<std::string> captions) {
        const int cols = static_cast<int>(captions.size());
        return Add(name, w, h, Look::Button, std::move(captions), 4, cols);
    }
    Rows& Sign(const std::string& name, int w, int h, const std::string& caption, int frames = 1) {
        return Add(name, w, h, Look::Sign, {caption}, 1, frames);
    }
    // Badges of one frame each, each frame with its own caption.
    Rows& Signs(const std::string& name, int w, int h, std::vector<std::string> captions,
                const std::string& extension = ".png") {
        const int frames = static_cast<int>(captions.size());
        return Add(name, w, h, Look::Sign, std::move(captions), 1, frames, extension);
    }
    Rows& Digits(const std::string& name, int w, int h, int frames = 12) {
        return Add(name, w, h, Look::Digits, {}, 1, frames, "_png.kq");
    }
    Rows& Bar(const std::string& name, int w, int h) { return Add(name, w, h, Look::Bar); }
    Rows& Animation(const std::string& name, int w, int h, int frames, const std::string& caption = {}) {
        return Add(name, w, h, Look::Animation, {caption}, 1, frames);
    }
    // The last row's picture is drawn without its alpha.
    Rows& Opaque() {
        rows_.back().Transparent = false;
        return *this;
    }
    // The last row's picture is drawn see-through at this alpha.
    Rows& Faint(int alpha) {
        rows_.back().Alpha = alpha;
        return *this;
    }
    // The last row's panel has square corners (its window shows every pixel).
    Rows& Square() {
        rows_.back().Radius = 0;
        return *this;
    }
    // The last row's picture shows an input field there (an edit box lies over it).
    Rows& Field(int x, int y, int w, int h) {
        rows_.back().Fields.push_back({x, y, w, h});
        return *this;
    }
    Rows& Glyph(const std::string& name, int w, int h, const std::string& caption) {
        return Add(name, w, h, Look::Glyph, {caption});
    }
    Rows& Take(const std::vector<Picture>& more) {
        rows_.insert(rows_.end(), more.begin(), more.end());
        return *this;
    }
    std::vector<Picture> Done() { return std::move(rows_); }

private:
    std::string folder_;
    std::vector<Picture> rows_;
};

// The work box of the server, hall and table screens: chat view, user list and tool buttons.
std::vector<Picture> WorkBox() {
    return Rows("Pic\\WorkBox\\")
        // No caption: its middle lies under the own seat's panel, and a caption's strokes would show
        // beside it.
        .Panel("WorkBoxBackGround", 800, 103)
        // The table's chat input.
        .Field(6, 80, 108, 18)
        .Panel("WorkBoxUserListBackGround", 124, 102)
        // The scroll bars' tracks are buttons too: one frame a state.
        .Button("WorkBoxUserListScrollBackGround", 20, 90, "")
        .Button("WorkBoxChatScrollBarBG", 20, 63, "")
        // Send, the friend and blacklist buttons and the channel switch share one clip. Narrow
        // enough that the table's blacklist button at x 329 ends where the own seat's panel
        // begins (x 372); two characters a caption read at that width.
        .Buttons("WorkBoxBtnChat", 43, 24, {"发送", "拉黑", "好友", "私聊", "按钮", "按钮", "公聊"})
        // Left of the hall's add-friend button, above the chat's frame.
        .Button("btnChatClear", 34, 20, "清除")
        // The scroll bars' up and down arrows and thumb; the user list's toggle beside the target
        // box shows the down arrow.
        .Buttons("workboxbtnscroll", 20, 16, {"▲", "▼", ""})
        // The tool buttons stand 41 apart in the hall's box.
        .Buttons("workboxbtnsystem", 40, 24, {"缩小", "返回", "退出", "全屏", "窗口", "静音", "声音", "按钮", "按钮"})
        .Sign("BetLabel", 60, 20, "底注")
        .Digits("BetNumber", 18, 24)
        .Digits("WorkBoxBetNum", 8, 10)
        .Done();
}

// The experience, grade and money pieces every player panel shows.
std::vector<Picture> PanelParts() {
    return Rows("Pic\\Player\\")
        .Panel("ExperienceBg", 104, 12)
        .Bar("Experience", 100, 8)
        .Sign("GradeLabel", 40, 14, "等级")
        .Digits("GradeNumber", 8, 14)
        // Low enough to end above the server panel's grade row (money at y 68, grade at y 82).
        .Digits("MoneyNumber", 10, 14)
        .Animation("TransferVisualize", 84, 84, 6, "变身")
        .Done();
}

// The large avatar panel of the server and hall screens.
std::vector<Picture> BigPanel() { return Rows("Pic\\Player\\").Panel("BigVisualizeBg", 150, 190).Done(); }

// Mission panels, the gained-point sign and the success and failure banners (hall and table).
std::vector<Picture> Missions() {
    return Rows("Pic\\Mission\\")
        .Panel("LTBackground", 400, 400, "新手任务")
        .Buttons("LTBtns", 80, 28, {"接受", "拒绝", "关闭", "领奖"})
        .Button("LTBtnReply", 40, 40, "任务")
        .Panel("CountDownBC", 100, 40)
        .Digits("LTCountDown", 10, 16, 11)
        .Animation("active", 100, 100, 6, "任务")
        // The offered mission's guide, drawn at 0.6.
        .Animation("talk", 160, 200, 6, "指导")
        .Panel("PrizeBc01", 100, 100, "奖励")
        .Panel("PrizeBc02", 100, 100, "奖励")
        .Sign("Gold", 40, 40, "金币")
        .Digits("PrizeNum", 16, 35)
        .Panel("EvolveBc", 306, 120, "任务进展")
        .Panel("ChartBc", 260, 30)
        .Sign("ChartHnt", 30, 30, "提示")
        .Button("BtnLTEvlove", 24, 24, "收")
        .Button("EvolveReply", 24, 24, "展")
        .Add("TaskSucc", 300, 100, Look::Sign, {"任务成功", "任务成功"}, 1, 2)
        .Add("TaskFail", 300, 100, Look::Sign, {"任务失败", "任务失败"}, 1, 2)
        .Animation("TaskSuccBgLight", 400, 160, 6)
        .Done();
}

// A quick-panel item button's caption: its number.
std::vector<Picture> ItemButtons(const std::string& prefix, int count) {
    Rows rows("Pic\\Shortcut\\");
    for (int i = 0; i < count; ++i) rows.Button(prefix + std::to_string(i), 30, 20, std::to_string(i + 1));
    return rows.Done();
}

std::vector<Description> Descriptions() {
    std::vector<Description> out;
    constexpr int kButtonW = kStandInMessageButtonWidth, kButtonH = kStandInMessageButtonHeight;

    out.push_back({"MessageBox.xml", Rows("Pic\\MessageBox\\")
                                         .Panel("MessageBG", kStandInMessageBoxWidth, kStandInMessageBoxHeight, "")
                                         .Square()
                                         .Panel("EditBG", kStandInEditBackWidth, kStandInEditBackHeight, "")
                                         .Opaque()
                                         .Button("BtnOk", kButtonW, kButtonH, "确定")
                                         .Button("BtnCancel", kButtonW, kButtonH, "取消")
                                         .Button("BtnInvite", kButtonW, kButtonH, "邀请")
                                         // The new-player guide's window draws from the same description.
                                         // The guide lies at (336, 494) on the server screen: small
                                         // enough to stay inside the main window, clear of the tool
                                         // buttons and the guide button; its title is the text image.
                                         .Panel("XinShouZhiLanBG", 200, 78, " ")
                                         .Button("BtnIKnow", 70, 24, "知道了")
                                         .Sign("TextIKnow", 120, 24, "我知道了")
                                         .Done()});

    out.push_back({"Server.xml", Rows("Pic\\Server\\")
                                     .Backdrop("ServerBackGround", "选择服务器")
                                     .Sign("GameSign", 300, 100, "Morvek")
                                     // The server's name, load and count lie on it. A card of
                                     // the 178 x 122 cells at (5, 0) ends where the next cell's
                                     // new-player sign (x -33) and the next row's last-login
                                     // mark (y -17) begin, and above the page buttons.
                                     .Button("GameServerBack", 140, 105, "")
                                     // A tag over the card's top edge, in the gap of the rows;
                                     // its frames alike, so nothing turns over its text.
                                     .Signs("LastLoginMotive", 60, 17, {"上次", "上次", "上次", "上次"})
                                     .Digits("MultipleNumber", 12, 19)
                                     // At (15, 36) of the cell, inside the card.
                                     .Bar("PeopleCount", 120, 10)
                                     // In the gap left of the card, over its corner.
                                     .Sign("NewPlayerSign", 40, 40, "新手")
                                     .Buttons("BtnPages", 60, 24, {"上一页", "下一页"})
                                     .Panel("WorkTool", 800, 164, "工具")
                                     .Buttons("BtnTools", 90, 32, {"银行", "公会", "商城"})
                                     // At y 140 of the work box at y 436: low enough to end at
                                     // the window's foot.
                                     .Button("btnXinSouZiNan", 100, 24, "新手指南")
                                     .Take(WorkBox())
                                     .Take(BigPanel())
                                     .Take(PanelParts())
                                     .Done()});

    out.push_back({"Hall.xml", Rows("Pic\\Hall\\")
                                   .Backdrop("HallBG", "游戏大厅")
                                   .Panel("WorkBoxChatBG", 380, 90)
                                   // At (0, 500), over the chat background: the hall's chat input
                                   // at (13, 577) lies on it.
                                   .Panel("WorkBoxToolBG", 800, 100)
                                   .Field(13, 77, 100, 19)
                                   .Panel("AfficheBC", 300, 100, "公告")
                                   // A table under the room name with room for four figures.
                                   .Button("BattleBG", 112, 108, "")
                                   .Sign("PeopleFree", 16, 24, "闲")
                                   .Sign("PeopleBattle", 16, 24, "战")
                                   .Buttons("BtnPages", 60, 24, {"上一页", "下一页"})
                                   // In the gap of the room grid (row 1, columns 1 and 2), clear of its cells.
                                   .Panel("QueuePaiDuiBG", 250, 106, "排队")
                                   .Button("btnQueuePaiDui", 80, 28, "排队")
                                   .Button("btnQueueBuPaiDui", 80, 28, "不排队")
                                   .Button("btnPageFriend", 48, 22, "好友")
                                   .Button("btnPageBadMan", 48, 22, "黑名单")
                                   .Button("BtnFriendAdd", 48, 22, "添加")
                                   .Button("BtnFriendDelete", 48, 22, "删除")
                                   .Button("BtnInvite", 48, 22, "邀请")
                                   .Button("BtnLeaguer", 48, 22, "会员")
                                   .Button("BtnReplay", 48, 22, "录像")
                                   .Panel("FLScrollBG", 12, 100)
                                   .Button("FLScrollBar", 12, 20, "")
                                   .Button("FLScrollDown", 12, 12, "")
                                   .Button("FLScrollUp", 12, 12, "")
                                   .Buttons("ScrollBtns", 16, 16, {"▲", "▼", ""})
                                   .Panel("Leaguer_BC", 320, 360, "会员")
                                   .Button("Leaguer_Close", 20, 20, "×")
                                   .Button("Leaguer_Search", 60, 24, "查找")
                                   .Panel("Leaguer_ScrollBC", 16, 200)
                                   .Sign("Leaguer_H", 60, 20, "好友")
                                   .Sign("Leaguer_S", 60, 20, "搜索")
                                   .Sign("Leaguer_LblGameName", 60, 20, "游戏")
                                   .Sign("Leaguer_LblLeaguer", 60, 20, "会员")
                                   .Sign("Leaguer_LblServerName", 60, 20, "服务器")
                                   // Over the portrait: it shows through.
                                   .Add("HallCover", 150, 190, Look::Frame)
                                   .Panel("ReplayListBG", 165, 160, "录像")
                                   .Sign("ReplaySign", 80, 20, "录像列表")
                                   .Button("BtnReplayClose", 20, 20, "×")
                                   .Panel("ReplaySpace", 137, 20)
                                   .Take(WorkBox())
                                   .Take(BigPanel())
                                   .Take(PanelParts())
                                   .Take(Missions())
                                   .Done()});

    out.push_back({"Pic\\Consortia\\Consortia_Hall.xml", Rows("Pic\\Consortia\\")
                                                             .Panel("HallConsortiaBackground", 150, 30)
                                                             .Panel("ConsortiaGradeBG", 30, 16)
                                                             .Digits("ConsortiaGradeNumber", 9, 14)
                                                             .Sign("ConsortiaGradeXing", 12, 12, "")
                                                             .Done()});

    {
        Rows prop("Pic\\Prop\\");
        for (int i = 1; i <= 12; ++i) prop.Panel("Prop_" + std::to_string(i), 66, 66, "道具" + std::to_string(i));
        out.push_back({"Pic\\Prop\\Prop.xml", prop.Done()});
    }
    out.push_back(
        {"Pic\\Associator\\Associator.xml", Rows("Pic\\Associator\\").Animation("Associator", 30, 20, 4, "").Done()});

    {
        Rows shortcut("Pic\\Shortcut\\");
        shortcut.Panel("ItemPanel_Q", 320, 100, "快捷提问")
            .Panel("ItemPanel_A", 320, 100, "快捷回答")
            .Take(ItemButtons("ItemBtn_Q_", 10))
            .Take(ItemButtons("ItemBtn_A_", 11))
            .Sign("ItemBtnHintText_Q", 120, 20, "提问", 10)
            .Sign("ItemBtnHintText_A", 120, 20, "回答", 11)
            // The bubbles' texts: the show-card question, agreement, showing and refusal (frames
            // 0-3), then the cards-left announcement and the pass.
            .Signs("ItemBtnHintText_LP", 120, 20, {"亮牌吗？", "同意亮牌", "亮牌", "不同意", "报牌", "不出"})
            .Panel("ItemBtnHintBc", 40, 30)
            .Panel("ItemHintBG_Left", 10, 30)
            .Panel("ItemHintBG_Right", 10, 30);
        out.push_back({"Pic\\Shortcut\\Shortcut.xml", shortcut.Done()});
    }

    Rows table("Pic\\PaiRoom\\");
    table
        .Add("BackGround", 800, 600, Look::Felt, {"牌桌"}, 1, 1, ".bmp")
        // The rule panel lies at (185, 125) behind the middle of the table for the whole round: low
        // enough to end above the own hand (y 370) and faint enough to show the play over it.
        .Panel("Rule", 430, 240, "规则")
        .Faint(80)
        .Add("Cards", 71, 93, Look::Cards, {}, 5, 11)
        .Add("CardsEx", 48, 63, Look::Cards, {}, 5, 11)
        .Add("DealCard", 71, 93, Look::CardBack)
        .Sign("BeginSign", 200, 80, "开始")
        // Flames along the foot of a bomb's play: the bomb lies with its bottom 18 below the
        // cards', so a frame that high leaves every card of the play in sight.
        .Add("BombFire", 240, 18, Look::Blast, {}, 1, 6)
        // Frames 0-9 stand for one to ten, and a bomb writes eleven and twelve as ten and one or
        // two: numbers in characters read so (十一, 十二). The numeral's bottom lies 8 pixels
        // below the cards': a badge reads where it lies over their white faces.
        .Signs("BombNum", 24, 24, {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"}, "_png.kq")
        .Digits("BottomCardNumber", 12, 16)
        .Digits("TopCardNumber", 12, 16)
        .Digits("LeftNum", 8, 12)
        .Digits("CountNum", 12, 36)  // also the fee pop-up's "countnum"
        .Digits("CurScore", 16, 22)
        .Digits("LoseJinBiMoney", 20, 30)
        .Digits("WinJinBiMoney", 20, 30)
        .Digits("MissionGainPointNum", 20, 30)
        .Digits("PopupCardNumber", 25, 36)
        .Sign("DunZhang", 30, 30, "张", 2)
        // The seats' bubbles; the own seat's lies over its hand: the cards show through.
        .Panel("BottomPopBack", 200, 100)
        .Faint(150)
        .Panel("LeftPopBack", 200, 100)
        .Faint(150)
        .Panel("RightPopBack", 200, 100)
        .Faint(150)
        .Panel("smallBottomPopBack", 120, 60)
        .Faint(150)
        .Panel("smallLeftPopBack", 120, 60)
        .Faint(150)
        .Panel("smallRightPopBack", 120, 60)
        .Faint(150)
        .Sign("ReadySign", 80, 30, "准备")
        .Sign("BreakLine", 80, 30, "断线")
        .Sign("Leave", 80, 30, "离开")
        .Sign("RunAway", 80, 30, "逃跑")
        .Sign("PassSign", 80, 36, "不出")
        .Sign("QueueWaiting", 200, 40, "排队等待中")
        .Sign("SvMoneyText", 120, 24, "服务费")
        .Sign("HintPaiHint", 200, 30, "请出牌")
        .Sign("JinBi", 24, 24, "金")
        .Sign("FlagYouJi", 60, 30, "游", 4)
        .Sign("WaitRoom", 200, 40, "等待开始")
        .Button("BtnStart", 110, 40, "开始")
        .Button("BtnHitPai", 90, 36, "出牌")
        .Button("BtnGiveUp", 90, 36, "不出")
        .Button("smallBtnHitPai", 70, 28, "出牌")
        .Button("smallBtnGiveUp", 70, 28, "不出")
        .Button("BtnQuestion", 60, 28, "问")
        .Button("BtnAnswer", 60, 28, "答")
        .Panel("CountDownBg", 60, 60)
        .Panel("MissionGainPoint", 160, 50, "得分")
        .Animation("NetSpeed", 24, 16, 4)
        .Animation("HittingPlayer", 72, 72, 4)
        // The seat panels: covers, guild covers, shadows and signs.
        // Each holds its seat's labels with room to spare: the bottom seat's money ends at y 91,
        // the left seat's labels at x 120, the right seat's at x 140.
        .Panel("BottomCover", 200, 96)
        .Panel("BottomCover1", 200, 96)
        .Panel("LeftCover", 126, 140)
        .Panel("LeftCover1", 126, 140)
        .Panel("RightCover", 146, 140)
        .Panel("RightCover1", 146, 140)
        // Over the whole panel, its labels included: clear but for the fringe.
        .Add("BottomShadow", 200, 96, Look::Shadow)
        .Add("LeftShadow", 126, 140, Look::Shadow)
        .Add("RightShadow", 146, 140, Look::Shadow)
        .Panel("ConsortiaBackground", 120, 24)
        .Panel("ConsortiaBackground1", 120, 24)
        .Panel("ConsortiaGradeBG", 30, 16)
        .Digits("ConsortiaGradeNumber", 8, 12)
        .Sign("ConsortiaGradeXing", 12, 12, "")
        .Sign("LiangPaiFlag", 40, 20, "亮")
        .Sign("DunFlag", 40, 20, "墩")
        .Sign("PKCupSign", 30, 30, "杯")
        .Sign("GeneralCupSign", 30, 30, "杯")
        // The show-card choice and the server-replace notice.
        .Button("LPBtnQuestion", 60, 24, "亮牌")
        .Button("LPBtnAgree", 60, 24, "同意")
        .Button("LPBtnRefuse", 60, 24, "拒绝")
        .Button("LPBtnWoLiang", 60, 24, "我亮")
        .Button("LPBtnDuiJiaLaing", 60, 24, "对家亮")
        .Sign("WaitDecision", 120, 24, "等待决定")
        .Sign("WaitAgree", 120, 24, "等待同意")
        .Digits("CountDown_LiangPai", 10, 16)
        .Sign("BowknotReplace", 200, 60, "服务器代打")
        .Button("CancelSvrReplaceBtn", 80, 26, "取消代打")
        .Sign("ShuangGuanOther", 100, 40, "双关")
        .Sign("ShuangGuanSelf", 100, 40, "双关")
        // The score board.
        .Panel("ScoreBack", 200, 60, "比分")
        .Panel("ScoresBG", 200, 60)
        .Digits("BlueScoreNumber", 14, 20)
        .Digits("RedScoreNumber", 14, 20)
        .Digits("Center_Score1", 14, 20)
        .Digits("Center_Score2", 14, 20)
        .Sign("Center_Score_Interval", 10, 20, ":")
        .Glyph("Colon", 8, 20, ":")
        .Digits("ScoreFlagNum1", 10, 14)
        .Digits("ScoreFlagNum2", 10, 14)
        .Sign("PlayerScore1", 40, 20, "一")
        .Sign("PlayerScore2", 40, 20, "二")
        .Sign("PlayerScore3", 40, 20, "三")
        .Animation("PlayerScoreBckFlash", 60, 30, 4)
        .Panel("PlayerScoreOther", 80, 30)
        .Panel("PlayerScoreSelf", 80, 30)
        // Replay controls and the continue button.
        .Panel("ReplayControlBG", 800, 40, "录像回放")
        .Button("BtnReplayPlay", 40, 24, "播放")
        .Button("BtnReplayPause", 40, 24, "暂停")
        .Button("BtnReplaySave", 40, 24, "复制")
        .Button("BtnReplayExit", 40, 24, "退出")
        .Sign("ReplayDt_MB", 120, 30, "录像")
        .Bar("ReplaySign", 170, 16)
        // The replay view's continue button at (728, 375): it ends at the table's right edge.
        .Sign("Continue", 72, 40, "继续")
        .Take(WorkBox())
        .Take(PanelParts())
        .Take(Missions());
    out.push_back({"PaiRoom.xml", table.Done()});

    out.push_back({"Balance.xml", Rows("Pic\\Balance\\")
                                      .Backdrop("BalanceBG", "结算")
                                      // As the table's bottom seat: its money ends at y 91.
                                      .Add("BalanceFailShadow", 200, 96, Look::Shadow)
                                      .Panel("BalanceOtherFailCover", 200, 96)
                                      .Panel("BalanceSelfFailCover", 200, 96)
                                      // The result's title alone, at (0, 0): in the column left of
                                      // the own winner's panel (x 155, y 25), below the bet.
                                      .Glyph("BlueWinBG", 150, 200, "蓝方胜")
                                      .Glyph("RedWinBG", 150, 200, "红方胜")
                                      .Digits("BlackMoneyNumber", 10, 12)
                                      .Digits("FailerNumber", 12, 20)
                                      .Digits("WinnerNumber", 12, 20)
                                      .Digits("RevenueNumber", 8, 12)
                                      .Sign("Revenue", 60, 20, "税收")
                                      .Sign("BetLabel", 56, 20, "底注")
                                      .Digits("BetNumber", 18, 24)
                                      .Panel("ScoresBG", 340, 110, "比分")
                                      .Glyph("Colon", 8, 47, ":")
                                      .Digits("BlueScoreNumber", 34, 47)
                                      .Digits("RedScoreNumber", 34, 47)
                                      .Sign("DeuceFlag", 100, 40, "平局")
                                      .Sign("DoubleWin", 100, 40, "双赢")
                                      .Sign("ShuangGuanOther", 100, 40, "双关")
                                      .Sign("ShuangGuanSelf", 100, 40, "双关")
                                      .Animation("LightFlash", 129, 164, 4)
                                      .Animation("FlashDiamond", 16, 16, 4)
                                      // At (762, 473): it ends at the screen's right edge.
                                      .Sign("Continue", 38, 40, "继续")
                                      .Panel("WinnerBG", 150, 190)
                                      .Add("WinnerVisualizeCover", 150, 190, Look::Frame, {"", ""}, 1, 2)
                                      .Panel("WinnerConsortiaBackground", 150, 30)
                                      .Panel("WinnerExperienceBG", 104, 12)
                                      .Bar("WinnerExperience", 100, 8)
                                      .Panel("BottomCover", 200, 96)
                                      .Panel("BottomCover1", 200, 96)
                                      .Add("BottomShadow", 200, 96, Look::Shadow)
                                      .Panel("ConsortiaGradeBG", 30, 16)
                                      .Digits("ConsortiaGradeNumber", 8, 12)
                                      .Animation("HittingPlayer", 72, 72, 4)
                                      .Take(PanelParts())
                                      .Done()});
    return out;
}

std::vector<Sound> Sounds() {
    std::vector<Sound> out;
    for (const char* key : {"DaTing1", "DaTing2", "Waitting"})
        out.push_back({key, std::string("Music\\") + key, SoundFormat::Midi});
    // Events alternate between Ogg and WAV so that both decoders are used.
    int n = 0;
    for (const char* key :
         {"Experience", "Advance", "SomeOneStart", "GameStart", "SeizePai", "WarmClock", "Lose", "Victory", "Money",
          "Photo",      "Sign",    "Move",         "Bomb",      "Dun",      "fenmove",   "skip", "button4", "getpoint",
          "tpkuang",    "goal",    "complete",     "fall",      "button2",  "juanzhou",  "vnan", "vn"})
        out.push_back({key, std::string("Effect\\") + key, n++ % 2 ? SoundFormat::Wav : SoundFormat::Ogg});
    return out;
}

// Voice files below one region and sex folder: the fixed sub-folders and their numbers.
void AddVoices(std::vector<Sound>& out, const std::string& base, const std::string& smallTalk) {
    const auto add = [&](const std::string& folder, int first, int last) {
        for (int i = first; i <= last; ++i) out.push_back({"", base + folder + std::to_string(i), SoundFormat::Wav});
    };
    add("1\\", 1, 3);
    add("2\\", 1, 3);
    add("3\\", 1, 4);
    add("4\\", 1, 3);
    add("6\\", 1, 1);
    add("7\\", 1, 28);  // up to a whole hand of 27 cards played at once, and the dun calls
    add("GuoPai\\", 1, 3);
    add("LiangPai\\", 1, 4);
    add("baopai\\", 1, 14);
    add("qita\\", 1, 4);
    add("wen\\", 3, 25);
    static constexpr int kCounts[10] = {3, 3, 3, 4, 3, 1, 2, 2, 2, 3};
    for (int k = 0; k < 10; ++k) add(smallTalk, 10 * (k + 1) + 1, 10 * (k + 1) + kCounts[k]);
}

Catalogue Build() {
    Catalogue c;
    c.Descriptions = Descriptions();
    c.Screens = {
        {"message box", {"MessageBox.xml"}},
        {"server list", {"Server.xml"}},
        {"hall",
         {"Hall.xml", "Pic\\Consortia\\Consortia_Hall.xml", "Pic\\Prop\\Prop.xml", "Pic\\Associator\\Associator.xml"}},
        {"table",
         {"PaiRoom.xml", "Pic\\Shortcut\\Shortcut.xml", "Pic\\Prop\\Prop.xml", "Pic\\Associator\\Associator.xml"}},
        {"settlement", {"Balance.xml", "Pic\\Prop\\Prop.xml", "Pic\\Associator\\Associator.xml"}}};
    c.SoundFolder = "Sound\\";
    c.Man = "Man\\";
    c.Woman = "Woman\\";
    c.SmallTalk = "XianHua\\";
    c.RegionFolder = "Common\\";
    c.Sounds = Sounds();
    AddVoices(c.Sounds, c.RegionFolder + c.Man, c.SmallTalk);
    AddVoices(c.Sounds, c.RegionFolder + c.Woman, c.SmallTalk);
    AddVoices(c.Sounds, c.RegionFolder, c.SmallTalk);  // a player whose sex is not set
    for (int i = 1; i <= 16; ++i) c.Emoticons.push_back(std::to_string(i));
    c.AvatarWords = {"head", "QianHair", "houhair", "BigBody", "BigDecorate"};
    c.AvatarWidth = 120;
    c.AvatarHeight = 155;
    c.AvatarVariants = 4;
    return c;
}

std::string Lower(std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

const Catalogue& StandInCatalogue() {
    static const Catalogue catalogue = Build();
    return catalogue;
}

std::string PackageName(const std::string& file) {
    std::string name = file;
    ReplaceAll(name, "\\\\", "\\");
    ReplaceAll(name, "/", "\\");
    name = Lower(name);
    ReplaceAll(name, "_png.kq", ".kqe");
    ReplaceAll(name, "_bmp.kq", ".kqe");
    ReplaceAll(name, ".png", ".kqe");
    ReplaceAll(name, ".bmp", ".kqe");
    return name;
}

void CheckCatalogue(const Catalogue& catalogue) {
    std::map<std::string, const Description*> byFile;
    for (const Description& d : catalogue.Descriptions) {
        byFile[Lower(d.File)] = &d;
        const std::string folder = d.File.substr(0, d.File.find_last_of('\\') + 1);
        std::set<std::string> names;
        for (const Picture& p : d.Pictures) {
            const std::string file = Lower(p.File);
            if (!EndsWith(file, ".png") && !EndsWith(file, ".bmp") && !EndsWith(file, ".kq") && !EndsWith(file, ".kqe"))
                throw std::runtime_error("picture " + p.Name + ": unknown format of " + p.File);
            if (p.Width <= 0 || p.Height <= 0 || p.Rows <= 0 || p.Cols <= 0)
                throw std::runtime_error("picture " + p.Name + ": zero size");
            if (p.Draw == Look::Button && !p.Captions.empty() && static_cast<int>(p.Captions.size()) != p.Cols)
                throw std::runtime_error("picture " + p.Name + ": one caption per button column");
            if (p.Draw == Look::Cards && p.Rows * p.Cols < 55)
                throw std::runtime_error("picture " + p.Name + ": fewer than 55 card frames");
            if (Lower(p.File).rfind(Lower(folder), 0) != 0)
                throw std::runtime_error("picture " + p.Name + ": outside the folder of " + d.File);
            if (!names.insert(Lower(p.Name)).second)
                throw std::runtime_error("picture " + p.Name + ": twice in " + d.File);
        }
    }
    for (const ScreenSet& s : catalogue.Screens) {
        std::set<std::string> names;
        for (const std::string& file : s.Descriptions) {
            const auto found = byFile.find(Lower(file));
            if (found == byFile.end()) throw std::runtime_error("screen " + s.Screen + ": no description " + file);
            for (const Picture& p : found->second->Pictures)
                if (!names.insert(Lower(p.Name)).second)
                    throw std::runtime_error("picture " + p.Name + ": twice in the " + s.Screen + " screen");
        }
    }
}

}  // namespace morvek::standin
