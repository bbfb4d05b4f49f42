// The sample game: shows the command-line pairs and the window size, counts frames, reports the
// background and foreground events, and ends by itself.
__startup.order.push("main.js");
cc.log("start-up order: " + __startup.order.join(" -> "));

var args = c_SystemArgv.getArgv();
var keys = Object.keys(args);
cc.log("command line pairs: " + (keys.length ? keys.map(function (k) { return k + "=" + args[k]; }).join(", ") : "(none)"));

var size = cc.director.getWinSize();
cc.log("window: " + size.width + " x " + size.height);

var seconds = Number(args.seconds) > 0 ? Number(args.seconds) : 3;
var events = [];
cc.eventManager.addCustomListener("game_on_hide", function () { events.push("game_on_hide"); cc.log("event: game_on_hide"); });
cc.eventManager.addCustomListener("game_on_show", function () { events.push("game_on_show"); cc.log("event: game_on_show"); });

var ticker = {
    frames: 0,
    elapsed: 0,
    update: function (dt) {
        this.frames += 1;
        this.elapsed += dt;
        if (this.frames % 60 === 0) {
            cc.log("frames: " + this.frames + " in " + this.elapsed.toFixed(2) + " s");
        }
        if (this.elapsed >= seconds) {
            cc.log("done after " + this.frames + " frames; events seen: " + (events.length ? events.join(", ") : "none"));
            cc.director.getScheduler().unscheduleUpdate(this);
            cc.director.end();
        }
    }
};
cc.director.getScheduler().scheduleUpdate(ticker, 0, false);
