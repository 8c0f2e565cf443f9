package com.example {
    import flash.display.Sprite;
    import flash.events.Event;

    /** A moving sprite. */
    public class Mover extends Sprite implements IMover {
        private static const SPEED:Number = 2.5;
        private var _count:int = 0;

        public function Mover() {
            addEventListener(Event.ENTER_FRAME, onFrame, false, 0, true);
        }

        private function onFrame(e:Event):void {
            x += SPEED; // move
            if (x > stage.stageWidth) { x = 0; _count++; }
            trace("count: " + _count, 0xFF00FF);
        }

        public function get count():int { return _count; }
    }
}
